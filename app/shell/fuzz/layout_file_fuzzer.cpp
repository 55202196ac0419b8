// Layout files come from disk and from other users' folders: any bytes must be
// rejected or read within bounds, and what is read must write back identically.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zw/shell/frame_record.h"
#include "zw/shell/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zw::shell::LayoutFile file;
    if (zw::succeeded(zw::shell::LayoutFile::parse(bytes, file))) {
        zw::shell::LayoutFile again;
        if (zw::failed(zw::shell::LayoutFile::parse(file.serialize(), again)) ||
            again.serialize() != file.serialize())
            std::abort();
        (void)file.acceptedFor(1024, 768);
        for (const auto& r : file.records()) {
            zw::shell::FrameRecord frame;
            (void)zw::shell::FrameRecord::decode(r.payload, frame);
        }
    }
    zw::shell::FrameRecord frame;
    (void)zw::shell::FrameRecord::decode(bytes, frame);
    return 0;
}
