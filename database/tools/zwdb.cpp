// zwdb: the game databases from the command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zw/program_help.h"
#include "zw/tavxbase/record_fields.h"
#include "zwdb_common.h"

namespace {

using namespace zw::tavx;
using namespace zwdb;

// The name, usage and help text handed to the shared program helpers: usage() prints it on a usage
// error, and main() answers --help and --version from it. The program test expects --help output
// to begin with "usage: zwdb".
constexpr zw::program::Text kProgram{
    "zwdb",
    "usage: zwdb create DB \"description\"\n"
    "       zwdb import DB FILE.pgn...\n"
    "       zwdb find DB [--player1 TEXT --colour white|black|any] [--player2 TEXT]\n"
    "                    [--opening TEXT] [--event TEXT] [--date TEXT] [--substring]\n"
    "                    [--result 1-0|0-1|1/2-1/2|*] [--elo RANGE] [--eco RANGE]\n"
    "       zwdb export DB OUT.pgn [find options]\n"
    "       zwdb info DB\n"
    "       zwdb check DB\n"
    "       zwdb compress DB\n"
    "       zwdb reindex DB\n",
    "The game databases (.tdb) from the command line.\n"
    "\n"
    "  create    make a new, empty database with a description\n"
    "  import    add the games of PGN files, in file order\n"
    "  find      list the games that match: number, White, Black, date, result\n"
    "  export    write the matching games (all without options) to a PGN file\n"
    "  info      the description, dates and game counts\n"
    "  check     check the file, every record and the search keys\n"
    "  compress  drop deleted games and reclaim their space\n"
    "  reindex   rebuild the search keys\n"
    "\n"
    "Names match from their start, in any case: --player1 kasp finds Kasparov;\n"
    "with --substring the names, event and opening match anywhere (--player1 parov).\n"
    "--colour says which side player 1 had. --date takes a year (1997), a day\n"
    "(24/12/1997) or a range of either (1990-1999). --elo 2400 keeps games whose\n"
    "players are both rated 2400 or more, --elo 2400-2600 both within the range.\n"
    "--eco B90 keeps the code B90, B9 all of B90-B99, B20-B99 a range.\n"
    "\n"
    "Exit status: 0 done, 1 the database refused (the reason on standard error),\n"
    "2 usage error.\n"};

// Every usage error in run and find returns through here, so all of them give
// zw::program::usageError's exit status; `why` is empty for a bare usage message.
int usage(std::string_view why = {}) {
    return zw::program::usageError(kProgram, why);
}

// Progress callback for check, compress and reindex. The "\r" rewrites one stderr line in place,
// and the newline at 100 lets later output start on a fresh line. It returns 1 on every call.
int progress(int percent) {
    std::fprintf(stderr, "\r%3d%%", percent);
    if (percent >= 100) std::fputc('\n', stderr);
    return 1;
}

std::string dateText(const RecordFields& f) {
    char text[32];
    auto part = [](unsigned v, int width) {
        // Width 4 prints the year unpadded; width 2 pads values below 10 with a zero, so 3 becomes
        // "03".
        return v == 0 ? std::string(static_cast<std::size_t>(width), '?')
                      : (width == 4 ? std::to_string(v) : (v < 10 ? "0" : "") + std::to_string(v));
    };
    std::snprintf(text, sizeof text, "%s.%s.%s", part(f.year, 4).c_str(), part(f.month, 2).c_str(),
                  part(f.day, 2).c_str());
    return text;
}

int create(const char* path, const char* description) {
    // The handle is closed at once: create only writes the new file.
    const TAVXHANDLE h = CreateDataBase(path, description, 0);
    if (!h) return libraryError();
    CloseDataBase(h);
    return 0;
}

// argc and argv hold only the options after DB. It prints one tab-separated line per game, and
// prints the closing "found N" only when every record was read.
int find(const char* path, int argc, char** argv) {
    Filter filter;
    if (!parseFilter(argc, argv, filter)) return usage();
    const TAVXHANDLE h = OpenDataBase(path, TAVX_OPEN_READONLY);
    if (!h) return libraryError();
    std::vector<TAVXDBPTR> pointers;
    std::vector<std::uint8_t> buffer;
    std::span<const std::uint8_t> record;
    unsigned long found = 0;
    // findGames has already printed the library error when it fails, so a failure here only sets
    // status 1.
    int status = findGames(h, filter, pointers) ? 0 : 1;
    for (std::size_t i = 0; status == 0 && i < pointers.size(); ++i) {
        // Each pointer is made current before its record is read, and one buffer is reused for
        // every game.
        if (SetCurrentDBPTR(h, pointers[i]) != TAVX_OK) {
            status = libraryError();
            break;
        }
        if (!readCurrent(h, buffer, record)) {
            status = 1;
            break;
        }
        RecordFields f;
        readRecordFields(record, f);
        std::printf("%u\t%s\t%s\t%s\t%s\n", pointers[i], f.white.c_str(), f.black.c_str(),
                    dateText(f).c_str(), resultText(f.result));
        ++found;
    }
    CloseDataBase(h);
    // The count is printed after the handle is closed and is skipped after any error, so a partial
    // list never ends with a total.
    if (status == 0) std::printf("found %lu\n", found);
    return status;
}

int info(const char* path) {
    const TAVXHANDLE h = OpenDataBase(path, TAVX_OPEN_READONLY);
    if (!h) return libraryError();
    TAVXDBINFO i;
    const int rc = GetDataBaseInfo(h, &i, sizeof i);
    // The handle is closed before rc is tested, so it is released on both paths; `i` already holds
    // the copied information.
    CloseDataBase(h);
    if (rc != TAVX_OK) return libraryError();
    std::printf("description: %s\n", i.description);
    // The time is packed with the hours from bit 11 up and the minutes in bits 5 to 10. For
    // example, 31296 = (15 << 11) + (18 << 5) prints 15:18; the low five bits are not printed.
    std::printf("created: %04u.%02u.%02u %02u:%02u\n", i.createdYear, i.createdMonth, i.createdDay,
                i.createdTime >> 11, (i.createdTime >> 5) & 0x3F);
    std::printf("changed: %04u.%02u.%02u %02u:%02u\n", i.changedYear, i.changedMonth, i.changedDay,
                i.changedTime >> 11, (i.changedTime >> 5) & 0x3F);
    std::printf("games: %u\n", i.games);
    std::printf("deleted games: %u\n", i.deletedGames);
    return 0;
}

int check(const char* path) {
    const TAVXHANDLE h = OpenDataBase(path, TAVX_OPEN_READONLY);
    if (!h) return libraryError();
    SetProgressFunction(progress);
    unsigned long problems = 0;
    const int rc = TavxCheckDataBase(
        h,
        [](const char* problem, void* count) {
            // Returns the stderr progress line to its start so the problem printed on stdout
            // begins at the first column in a terminal; the flush shows it before the next
            // progress update.
            std::fprintf(stderr, "\r");
            std::printf("%s\n", problem);
            std::fflush(stdout);
            ++*static_cast<unsigned long*>(count);
        },
        &problems);
    // The progress callback is unregistered before the handle closes, and again in maintain.
    SetProgressFunction(nullptr);
    CloseDataBase(h);
    // TAVX_E_INVALID_DATA means the check ran and reported problems: exit 1 with the count and no
    // library error line. Any other failure is a library error.
    if (rc == TAVX_E_INVALID_DATA) {
        std::printf("%lu problem%s found\n", problems, problems == 1 ? "" : "s");
        return 1;
    }
    if (rc != TAVX_OK) return libraryError();
    std::printf("no problems found\n");
    return 0;
}

int maintain(const char* path, bool compress) {
    const TAVXHANDLE h = OpenDataBase(path, TAVX_OPEN_READWRITE);
    if (!h) return libraryError();
    SetProgressFunction(progress);
    // Compress and reindex both need the read-write open above.
    const int rc = compress ? CompressDataBase(h) : ReIndexDataBase(h);
    SetProgressFunction(nullptr);
    CloseDataBase(h);
    return rc == TAVX_OK ? 0 : libraryError();
}

// main has already answered --help and --version, so any other leading dash is an unknown option.
// info, check, compress and reindex take exactly the DB; with extra arguments they fall through to
// the final usage().
int run(int argc, char** argv) {
    if (argc >= 2 && argv[1][0] == '-') return usage(std::string("unknown option ") + argv[1]);
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    const char* db = argv[2];
    // create needs exactly one description after the DB.
    if (command == "create") return argc == 4 ? create(db, argv[3]) : usage();
    // find passes every argument after the DB on; parseFilter rejects what it cannot read.
    if (command == "find") return find(db, argc - 3, argv + 3);
    if (command == "info" && argc == 3) return info(db);
    if (command == "check" && argc == 3) return check(db);
    if (command == "compress" && argc == 3) return maintain(db, true);
    if (command == "reindex" && argc == 3) return maintain(db, false);
    if (command == "import") {
        // import takes no options, so any argument starting with '-' is refused, including a file
        // name that starts with one.
        for (int i = 3; i < argc; ++i)
            if (argv[i][0] == '-') return usage(std::string("unknown option ") + argv[i]);
        return argc >= 4 ? importPgn(db, argc - 3, argv + 3) : usage("import: no file given");
    }
    if (command == "export") {
        Filter filter;
        // argv[3] is the output file; the rest is the filter, and an empty filter exports every
        // game.
        if (argc < 4 || !parseFilter(argc - 4, argv + 4, filter)) return usage();
        return exportPgn(db, argv[3], filter);
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // A value of 0 or more means help or version was answered, and this happens before the library
    // is initialised. Otherwise run is bracketed by InitDataBase and ExitDataBase, and each of its
    // returns passes through ExitDataBase.
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (InitDataBase(0, 0) != TAVX_OK) return libraryError();
    const int status = run(argc, argv);
    ExitDataBase();
    return status;
}
