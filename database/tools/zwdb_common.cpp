/*
 * Helpers shared by the zwdb commands. libraryError turns the library's last error code into one
 * line on standard error. findGames first collects the pointers that the indexed key-list search
 * finds, then, when the record filter is active, reads each record through readCurrent and keeps
 * only those that match. Each failing path here prints the library error before it returns false,
 * so callers only turn false into exit status 1.
 */
#include "zwdb_common.h"

#include <cstdio>
#include <string_view>

#include "zw/tavxbase/record_fields.h"

namespace zwdb {

using namespace zw::tavx;

int libraryError() {
    const std::int64_t code = GetErrorCode();
    // Trailing newlines and colons are trimmed from the function text so that the printed line has
    // the form "zwdb: function: error" with single colons.
    std::string function = TavxFunctionText(TavxFunctionOf(code));
    while (!function.empty() && (function.back() == '\n' || function.back() == ':'))
        function.pop_back();
    std::fprintf(stderr, "zwdb: %s: %s\n", function.c_str(), TavxErrorText(TavxErrorOf(code)));
    return 1;
}

bool findGames(TAVXHANDLE h, const Filter& filter, std::vector<TAVXDBPTR>& out) {
    const KeyList keys = buildKeyList(filter.keys);
    // An empty key filter passes a null key list to the search, which then walks every game.
    const void* keyList = filter.keys.empty() ? nullptr : keys.data();
    out.clear();
    int rc = FindFirstGame(h, keyList);
    // The loop stops at the first result that is not TAVX_OK; only a negative one is treated as an
    // error, and any other ends the search normally.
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
    if (!filter.record.active()) return true;
    std::vector<std::uint8_t> buffer;
    std::span<const std::uint8_t> record;
    std::size_t kept = 0;
    // Filters in place: kept never passes the index being read, so out[kept] only overwrites
    // entries already tested.
    for (const TAVXDBPTR pointer : out) {
        if (SetCurrentDBPTR(h, pointer) != TAVX_OK) {
            libraryError();
            return false;
        }
        if (!readCurrent(h, buffer, record)) return false;
        RecordFields fields;
        readRecordFields(record, fields);
        if (filter.record.matches(fields)) out[kept++] = pointer;
    }
    out.resize(kept);
    return true;
}

bool readCurrent(TAVXHANDLE h, std::vector<std::uint8_t>& buffer,
                 std::span<const std::uint8_t>& record) {
    // The buffer is grown to TAVX_MAX_RECORD once and never shrunk, so later calls neither
    // reallocate nor clear it.
    if (buffer.size() < TAVX_MAX_RECORD) buffer.resize(TAVX_MAX_RECORD);
    std::uint16_t length = 0;
    if (ReadGame(h, 0, 0, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length) !=
        TAVX_OK) {
        libraryError();
        return false;
    }
    // The span points into `buffer`; it stays valid only until the buffer is read into or resized
    // again.
    record = std::span<const std::uint8_t>(buffer.data(), length);
    return true;
}

}  // namespace zwdb
