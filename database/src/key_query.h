#pragma once
// The library's side of the key list: parsing it and turning it into one indexed query.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zw/tavxbase/key_list.h"

namespace zw::tavx {

struct KeyQuery {
    struct Player {
        std::uint8_t colour;  // PlayerColour
        std::string prefix;   // case-folded
    };
    std::vector<Player> players;
    std::string opening, event;  // case-folded; empty = any
    std::vector<FilterDate> dates;
};

// Parses a key list (at most TAVX_KEYLIST_SIZE bytes, ended by an id-0 chunk).
// `bytes` receives the list up to and including its end chunk. 0 or TAVX_E_KEY_LIST.
int parseKeyList(const void* keyList, KeyQuery& query, std::vector<std::uint8_t>& bytes);

struct SqlQuery {
    std::string sql;  // fixed text with ? placeholders only
    std::vector<std::variant<std::string, std::int64_t>> binds;
};

// SELECT id FROM games WHERE ..., every condition a range or equality on an indexed column.
SqlQuery buildSearchSql(const KeyQuery& query);

}  // namespace zw::tavx
