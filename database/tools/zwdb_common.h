#pragma once
// What the zwdb commands share: the library's error on standard error, and the
// filter options of find and export.
#include <string>
#include <vector>

#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/tavxbase.h"

namespace zwdb {

// Prints the library's last error and returns the exit status 1.
int libraryError();

// Reads "--player1 TEXT" and the like; false on an unknown option or a missing value.
bool parseFilter(int argc, char** argv, zw::tavx::GamesFilter& filter);

// The pointers of the games the filter selects (every game for an empty filter), in
// database order. False after a library error (already printed).
bool findGames(TAVXHANDLE h, const zw::tavx::GamesFilter& filter, std::vector<TAVXDBPTR>& out);

// The current game's record.
bool readCurrent(TAVXHANDLE h, std::vector<std::uint8_t>& record);

int importPgn(const char* db, int argc, char** argv);
int exportPgn(const char* db, const char* out, const zw::tavx::GamesFilter& filter);

}  // namespace zwdb
