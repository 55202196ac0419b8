/*
 * The tool's fixed user texts: dialog titles, file dialog filters, error messages and progress
 * captions. The dialog and the command line print them as they stand. A few are printf formats
 * instead: kConvertersKey is filled by registerConverters, kUnknownError by addFailureText and
 * kInvalidEcoLine by importEco. Their placeholders must keep the order and types those callers
 * pass.
 */
#pragma once
// The tool's own texts, shown by the dialog and printed by the command line.
namespace zw::transfol::text {

inline constexpr const char* kTitle = "Opening Book Converter";
inline constexpr const char* kNewBookTitle = "New Opening Book";
// Takes the company name first, then the application name; each doubled backslash is one backslash
// in the registry path.
inline constexpr const char* kConvertersKey = "Software\\%s\\%s\\Converters";
// Description and pattern alternate, separated by "|". Patterns within one entry are joined by ";"
// and the list ends with "||".
inline constexpr const char* kSourceFilter =
    "All databases (*.tdb;*.pgn;*.mvs)|*.tdb;*.pgn;*.mvs|Zugwerk databases (*.tdb)|*.tdb|"
    "Portable Game Notation(*.pgn)|*.pgn|Rebel books (*.mvs)|*.mvs||";
inline constexpr const char* kBookFilter = "Zugwerk books (*.bk)|*.bk||\n.bk";
inline constexpr const char* kEcoFilter = "Text files (*.txt)|*.txt||";

inline constexpr const char* kStopQuestion =
    "There is a conversion in progress, if you stop now your resulting book may be in a unknown "
    "state !\nAre you sure to stop the conversion ?";
inline constexpr const char* kCreateFailed = "Error creating opening book !";
inline constexpr const char* kSourceFailed = "Unable to open source database !";
inline constexpr const char* kNoSources = "No import files selected !";
inline constexpr const char* kBookOpenFailed = "Unable to open the opening book.";
inline constexpr const char* kUnknownFormat = "Error ! Unknown book format";
inline constexpr const char* kInvalidParameter = "Error ! Invalid parameter";
inline constexpr const char* kNoUserBook = "Error ! No user book";
// Shown when AddBookMoves or CloseBook returns FOLIANTO_E_BOOKFULL.
inline constexpr const char* kBookFull =
    "Error ! Book is full, use folprune to increase size of book!";
inline constexpr const char* kTooManyBooks = "Error ! Too many open books!";
// The %x receives the failing status, converted to unsigned.
inline constexpr const char* kUnknownError = "Error!  Unknown [%x]";
inline constexpr const char* kFileTooBig =
    "Error! Database file too big. Cannot handle files > 4 GB";
inline constexpr const char* kDatabaseInitFailed = "Error initializing database.";
inline constexpr const char* kNoGameObject =
    "Unable to create the game object (partitur).\nZugwerk may not be installed properly.";
inline constexpr const char* kNoBookManager =
    "Unable to create the book manager (folianto).\nZugwerk may not be installed properly.";
// Gets the 1-based line number and the line as read, already cut to 1023 characters.
inline constexpr const char* kInvalidEcoLine = "Invalid line %d - [%s]";

// Progress captions.
inline constexpr const char* kDatabase = "Database:";
// The captions are shown next to the counts from Importer::totals().
inline constexpr const char* kGamesRead = "Games read:";
inline constexpr const char* kPositions = "Total number of positions:";
inline constexpr const char* kMoves = "Total number of moves:";

}  // namespace zw::transfol::text
