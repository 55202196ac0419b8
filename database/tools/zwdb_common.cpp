#include "zwdb_common.h"

#include <cstdio>
#include <string_view>

namespace zwdb {

using namespace zw::tavx;

int libraryError() {
    const std::int64_t code = GetErrorCode();
    std::string function = TavxFunctionText(TavxFunctionOf(code));
    while (!function.empty() && (function.back() == '\n' || function.back() == ':'))
        function.pop_back();
    std::fprintf(stderr, "zwdb: %s: %s\n", function.c_str(), TavxErrorText(TavxErrorOf(code)));
    return 1;
}

bool parseFilter(int argc, char** argv, GamesFilter& filter) {
    for (int i = 0; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        const std::string_view opt = argv[i];
        const char* value = argv[i + 1];
        // The key list has room for so much of each text; a longer one, cut, would
        // find games it does not name.
        auto fits = [&](std::size_t limit) {
            if (std::string_view(value).size() <= limit) return true;
            std::fprintf(stderr, "zwdb: %s: at most %zu bytes\n", argv[i], limit);
            return false;
        };
        if (opt == "--player1") {
            if (!fits(kMaxPlayerText)) return false;
            filter.player1 = value;
        } else if (opt == "--player2") {
            if (!fits(kMaxPlayerText)) return false;
            filter.player2 = value;
        } else if (opt == "--opening") {
            if (!fits(kMaxOpeningText)) return false;
            filter.opening = value;
        } else if (opt == "--event") {
            if (!fits(kMaxEventText)) return false;
            filter.event = value;
        } else if (opt == "--date") {
            // An unreadable date would filter nothing and match every game.
            if (parseFilterDate(value).empty()) {
                std::fprintf(stderr,
                             "zwdb: --date \"%s\": give a year (1990) or a day (12/4/1990), or "
                             "two of them joined by \"-\"\n",
                             value);
                return false;
            }
            filter.date = value;
        } else if (opt == "--colour" || opt == "--color") {
            const std::string_view v = value;
            if (v == "white")
                filter.colour1 = kWhite;
            else if (v == "black")
                filter.colour1 = kBlack;
            else if (v == "any")
                filter.colour1 = kEitherColour;
            else
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool findGames(TAVXHANDLE h, const GamesFilter& filter, std::vector<TAVXDBPTR>& out) {
    const KeyList keys = buildKeyList(filter);
    const void* keyList = filter.empty() ? nullptr : keys.data();
    out.clear();
    int rc = FindFirstGame(h, keyList);
    for (; rc == TAVX_OK; rc = FindNextGame(h, keyList)) {
        TAVXDBPTR pointer = 0;
        if (GetCurrentDBPTR(h, &pointer) != TAVX_OK) {
            libraryError();
            return false;
        }
        out.push_back(pointer);
    }
    if (rc < 0) {
        libraryError();
        return false;
    }
    return true;
}

bool readCurrent(TAVXHANDLE h, std::vector<std::uint8_t>& record) {
    record.resize(TAVX_MAX_RECORD);
    std::uint16_t length = 0;
    if (ReadGame(h, 0, 0, record.data(), static_cast<std::uint32_t>(record.size()), &length) !=
        TAVX_OK) {
        libraryError();
        return false;
    }
    record.resize(length);
    return true;
}

}  // namespace zwdb
