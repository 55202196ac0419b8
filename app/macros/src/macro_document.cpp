/*
 * Loads a macro file's bytes unchanged into a string, answering E_FAIL when the file cannot be
 * read, and saves text through an atomic file write.
 */
#include "zw/macros/macro_document.h"

#include <cstdint>
#include <vector>

#include "zw/atomic_file.h"
#include "zw/file_io.h"
#include "zw/status_error.h"

namespace zw {

Status loadMacro(const std::filesystem::path& file, std::string* text) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(file, bytes)) return E_FAIL;
    text->assign(bytes.begin(), bytes.end());
    return S_OK;
}

Status saveMacro(const std::filesystem::path& file, const std::string& text) {
    return writeFileAtomically(file, text);
}

}  // namespace zw
