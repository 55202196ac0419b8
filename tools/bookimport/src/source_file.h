#pragma once
// A source file mapped whole, checked before a reader walks it.
#include <string>

#include "zw/mapped_file.h"
#include "zw/transfol/importer.h"

namespace zw::transfol {

// False, with the import failed and the reason on stderr, for a file that could not be
// mapped or that is too big for the import's 32-bit offsets (4 GB or more).
bool checkSource(Importer& im, const std::string& path, const MappedFile& file);

}  // namespace zw::transfol
