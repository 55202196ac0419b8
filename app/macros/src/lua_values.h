#pragma once
// Automation values to and from the Lua stack.
#include <lua.hpp>

#include "zw/variant.h"

namespace zw {

Variant toVariant(lua_State* L, int index);
// Objects become nil: a macro reaches the game through Engine's members only.
void pushVariant(lua_State* L, const Variant& v);

}  // namespace zw
