#pragma once
// The objects the tool works with: the game object and the book manager, created
// by class identifier, and the converter modules of the database library.
#include <memory>
#include <string>

#include "zw/folianto/folianto.h"
#include "zw/partitur/ipartitur.h"

namespace zw::transfol {

struct Components {
    ComPtr<IPartitur4> game;
    ComPtr<folianto::IZWFolianto> books;
};

// Creates both objects. A class that is not registered yet is registered from its
// server in the program folder first. Empty on success, else the text to show.
std::string createComponents(Components& out);

// Registers the modules named "Mod1".."Mod4" under the tool's "Converters" key
// with the database library; returns how many were registered.
int registerConverters();

}  // namespace zw::transfol
