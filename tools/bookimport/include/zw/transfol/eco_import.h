#pragma once
// "Import ECO": compiles a text file of quoted opening names, each followed by the
// lines of its moves and ended by an empty line, into a ".bkx" opening-name file
// through the game object's ECO editing.
#include <string>
#include <vector>

#include "zw/status.h"

namespace zw {
struct IPartitur4;
}

namespace zw::transfol {

struct EcoImportResult {
    Status status = S_OK;             // of the editing calls; a file that cannot be read: E_FAIL
    std::string output;               // the ".bkx" written
    int entries = 0;                  // names stored
    std::vector<std::string> errors;  // "Invalid line %d - [%s]"
};

// The output is `input` with its extension replaced by ".bkx".
EcoImportResult importEco(IPartitur4* game, const std::string& input);

}  // namespace zw::transfol
