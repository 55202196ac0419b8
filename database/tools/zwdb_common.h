#pragma once
// What the zwdb commands share: the library's error on standard error, and the
// search of find and export.
#include <span>
#include <string>
#include <vector>

#include "zw/tavxbase/tavxbase.h"
#include "zwdb_filter.h"

namespace zwdb {

// Prints the library's last error and returns the exit status 1.
int libraryError();

// The pointers of the games the filter selects (every game for an empty filter), in
// database order. False after a library error (already printed).
bool findGames(TAVXHANDLE h, const Filter& filter, std::vector<TAVXDBPTR>& out);

// The current game's record, read into `buffer` (kept at the largest record's size,
// so that no read clears or grows it).
bool readCurrent(TAVXHANDLE h, std::vector<std::uint8_t>& buffer,
                 std::span<const std::uint8_t>& record);

int importPgn(const char* db, int argc, char** argv);
int exportPgn(const char* db, const char* out, const Filter& filter);

}  // namespace zwdb
