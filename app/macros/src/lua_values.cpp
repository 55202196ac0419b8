/*
 * Converts between values on a Lua stack and Variant. Booleans, numbers and strings map both ways,
 * and any other type becomes an empty Variant or nil. Integers that fit 32 bits stay integers;
 * other numbers travel as doubles.
 */
#include "lua_values.h"

#include <limits>
#include <string>

namespace zw {

Variant toVariant(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return Variant(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                const lua_Integer i = lua_tointeger(L, index);
                // An integer outside the 32-bit range, such as 2147483648, falls through and
                // becomes a double.
                if (i >= std::numeric_limits<std::int32_t>::min() &&
                    i <= std::numeric_limits<std::int32_t>::max())
                    return Variant(static_cast<std::int32_t>(i));
            }
            return Variant(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            // The copy is built from the length, so strings with embedded zero bytes survive
            // whole.
            return Variant(std::string(s, n));
        }
        default:
            return Variant();
    }
}

void pushVariant(lua_State* L, const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Bool:
            lua_pushboolean(L, v.as<bool>());
            break;
        case Variant::Type::Int:
        // Short values are pushed through as<std::int32_t>, so Lua sees them as ordinary integers.
        case Variant::Type::Short:
            lua_pushinteger(L, v.as<std::int32_t>());
            break;
        case Variant::Type::Double:
            lua_pushnumber(L, v.as<double>());
            break;
        case Variant::Type::String: {
            const std::string s = v.as<std::string>();
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        default:
            // Any other Variant type reaches Lua as nil.
            lua_pushnil(L);
    }
}

}  // namespace zw
