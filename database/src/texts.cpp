/*
 * Maps the library's numeric error and function codes to fixed English texts for callers of the C
 * API. Each code indexes a constant table, and a code outside the table gets a formatted text
 * instead. The compile-time checks tie each table's length to the range its lookup accepts.
 */
#include <cstdio>

#include "zw/tavxbase/tavxbase.h"

namespace {

// Indexed by error code plus 26, so the first entry answers -26 and the last answers 3. For
// example, code 0 gives index 26, the "No faults" text.
const char* const kErrorTexts[] = {
    "The database is full !",
    "Invalid function",
    "Database already in use for read/write.",
    "Acces not allowed to file.",
    "Invalid data file,",
    "Invalid index file.",
    "Illegal key list.",
    "Error writing index file.",
    "Error reading index file.",
    "Not enough Memory available.",
    "Function interrupted.",
    "Game record format not accepted.",
    "Illegal database pointer.",
    "Disk error during read.",
    "Disk error during write.",
    "Index file not found.",
    "Data file not found.",
    "Illegal file handle.",
    "Insufficient memory available.",
    "Not enough file handles available.",
    "Index file can not be created.",
    "Data file can not be created.",
    "Database indexfile allready exists.",
    "Database allready exists.",
    "Illegal parameter in function call.",
    "Unknown error.",
    "No faults, message should not be generated.",
    "Begin of index.",
    "End of index.",
    "Record not found.",
};

// Indexed directly by function code from 0 to 34, so the first entry answers code 0.
const char* const kFunctionTexts[] = {
    "Not a Database call, internal error!",
    "Add a game:\n",
    "Close Database:\n",
    "Compress Database:\n",
    "Copy Database:\n",
    "Create new Database:\n",
    "Remove Game from Database (1):\n",
    "Remove Game from Database (2):\n",
    "Close Database call:\n",
    "Locate first Game-record:\n",
    "Locate last Game-record:\n",
    "Search next Game record:\n",
    "Search previous Game-record:\n",
    "Get Database pointer:\n",
    "Get Database info:\n",
    "Obtain last errorcode:\n",
    "Determine record length (1):\n",
    "Determine record length (2):\n",
    "Initialize DB-engine:\n",
    "Open a Database:\n",
    "Stack pop DB pointer:\n",
    "Stack push DB pointer:\n",
    "Re-index a Database:\n",
    "Read Game record (1):\n",
    "Read Game record (2):\n",
    "Save DB pointer:\n",
    "Intercept progress:\n",
    "Replace current Game-record (1):\n",
    "Replace current Game-record (2):\n",
    "Validate the Database:\n",
    "Create new database:\n",
    "Open database:\n",
    "Register database format:\n",
    "Query caps:\n",
    "GetDBEXTMASKS:\n",
};

// These checks fail the build if an entry is added or dropped without also changing the range
// checks in the lookups below, which would read past a table.
static_assert(sizeof kErrorTexts / sizeof *kErrorTexts == 30);
static_assert(sizeof kFunctionTexts / sizeof *kFunctionTexts == 35);

}  // namespace

extern "C" const char* TavxErrorText(int code) {
    // For example, -24 gives index 2, "Database already in use for read/write.", and -26 gives
    // index 0.
    if (code >= -26 && code <= 3) return kErrorTexts[code + 26];
    // This buffer is per thread, so concurrent callers never share one. The returned pointer stays
    // valid only until the same thread's next unknown code. 32 bytes hold the 12-character prefix,
    // up to 11 characters of a signed int, the parenthesis and the terminator.
    thread_local char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Error code (%d)", code);
    return buffer;
}

extern "C" const char* TavxFunctionText(int code) {
    if (code >= 0 && code <= 34) return kFunctionTexts[code];
    // 40 bytes hold the 18-character prefix, up to 11 characters of the number, the parenthesis
    // and the terminator. The buffer is per thread, like the one for error texts.
    thread_local char buffer[40];
    std::snprintf(buffer, sizeof buffer, "Unknown function (%d)", code);
    return buffer;
}
