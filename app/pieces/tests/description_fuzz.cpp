// Any bytes: the parser returns, and what it accepts stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zw/pieces/description.h"

// Returns 0 for every input; a broken bound calls abort, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zw::pieces;
    // The view covers exactly `size` raw bytes, so the input need not end in a zero byte and may
    // hold any byte value.
    auto r = parseDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.ok) return 0;
    // Empty slots in either table are skipped; a set rectangle must start at x 0 or more, end at
    // kMaxCoordinate or less, and have positive width and height.
    for (const auto& table : {r.description.pieces, r.description.masks})
        for (const auto& rect : table)
            if (rect && (rect->left < 0 || rect->right > kMaxCoordinate || rect->width() <= 0 ||
                         rect->height() <= 0))
                std::abort();
    // A bitmap name that is set must not start with a slash or with two dots.
    for (const std::string* name : {&r.description.pieceBmp, &r.description.maskBmp,
                                    &r.description.boardBmp, &r.description.whiteFieldBmp})
        if (!name->empty() && (name->front() == '/' || name->find("..") == 0)) std::abort();
    return 0;
}
