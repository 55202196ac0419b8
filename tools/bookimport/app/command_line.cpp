/*
 * Runs transfol without its window. wantsCommandLine chooses this path when any argument looks
 * like an option. runCommandLine parses the arguments, creates the components, starts the database
 * and optionally creates the book. It then feeds the sources to an Importer, printing throttled
 * progress lines and the final totals. ExitDataBase is called on every return that follows a
 * successful InitDataBase.
 */
#include "command_line.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "zw/ascii_text.h"
#include "zw/program_help.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/components.h"
#include "zw/transfol/importer.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {

namespace {

constexpr zw::program::Text kProgram{
    "transfol",
    "usage: transfol [SOURCE...]\n"
    "       transfol --book BOOK [--new ZWSTD|ZWSTD2[,LARGE] --description TEXT] [--moves N]\n"
    "                [--play white|black|both] [--priority 0..2] [--overwrite] SOURCE...\n",
    "Builds opening books from game collections. Without options it opens its window\n"
    "with the sources listed; with options it imports on the command line.\n"
    "\n"
    "  --book BOOK         the book to add to (it must exist unless --new is given)\n"
    "  --new FORMAT        make the book first: ZWSTD or ZWSTD2, with ,LARGE for a\n"
    "                      large index\n"
    "  --description TEXT  the new book's description\n"
    "  --moves N           full moves taken from each game (1..9999, default 20)\n"
    "  --play SIDE         whose moves stay playable: white, black or both (default);\n"
    "                      the other side's moves go in gray (known, never chosen)\n"
    "  --priority 0..2     the priority of the imported moves (3 plus this number)\n"
    "  --overwrite         replace priorities the book already set for these moves\n"
    "\n"
    "SOURCE is a game database (.tdb), PGN (.pgn), EPD (.epd, the best moves), a move\n"
    "list (.rbm), a move tree (.mvs) or a Polyglot book (.bin), read in the order given.\n"
    "\n"
    "Exit status: 0 done, 1 a book or source failed (the reason on standard error),\n"
    "2 usage error.\n"};

struct Arguments {
    std::string book, format, description;
    // Only --new sets this, which is what makes --description legal.
    bool create = false;
    ImportOptions options;
    std::vector<std::string> sources;
};

// The whole text must be a decimal number within lo..hi inclusive. "" and "12x" are rejected, and
// an out-of-range strtol result clamps to LONG_MAX or LONG_MIN, which falls outside the range.
bool number(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Arguments may come in any order, and a repeated option overrides the earlier one. Anything that
// does not start with '-', and a lone "-", is a source.
bool parse(int argc, char** argv, Arguments* a, std::string* error) {
    a->options.moves = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument and advances i past it, so an option value is never read as a
        // source.
        const auto value = [&](const char** out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--book") {
            if (!value(&v)) return false;
            a->book = v;
        } else if (arg == "--new") {
            if (!value(&v)) return false;
            std::string f = v;
            // The format is compared and stored uppercased, so "zwstd2,large" is accepted as
            // "ZWSTD2,LARGE".
            for (char& ch : f) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (f != "ZWSTD" && f != "ZWSTD2" && f != "ZWSTD,LARGE" && f != "ZWSTD2,LARGE") {
                *error = std::string("unknown book format ") + v;
                return false;
            }
            a->format = f;
            a->create = true;
        } else if (arg == "--description") {
            if (!value(&v)) return false;
            a->description = v;
        } else if (arg == "--moves") {
            // When the value is missing, the "needs a value" message is replaced by the range
            // message.
            if (!value(&v) || !number(v, 1, 9999, &a->options.moves)) {
                *error = "--moves takes a number from 1 to 9999";
                return false;
            }
        } else if (arg == "--play") {
            if (!value(&v)) return false;
            // The side is matched case-insensitively and stored as 1 for white, 2 for black and 3
            // for both.
            const std::string p = asciiLowered(v);
            if (p == "white")
                a->options.play = 1;
            else if (p == "black")
                a->options.play = 2;
            else if (p == "both")
                a->options.play = 3;
            else {
                *error = "--play takes white, black or both";
                return false;
            }
        } else if (arg == "--priority") {
            // The priority number goes into options.colorize.
            if (!value(&v) || !number(v, 0, 2, &a->options.colorize)) {
                *error = "--priority takes 0, 1 or 2";
                return false;
            }
        } else if (arg == "--overwrite") {
            a->options.overwrite = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            a->sources.push_back(arg);
        }
    }
    // A book is required even when no source is given.
    if (a->book.empty()) {
        *error = "--book is required";
        return false;
    }
    if (!a->description.empty() && !a->create) {
        *error = "--description goes with --new";
        return false;
    }
    return true;
}

void printTotals(const ImportTotals& t) {
    std::printf("%s %llu  %s %llu  %s %llu\n", text::kGamesRead,
                static_cast<unsigned long long>(t.games), text::kPositions,
                static_cast<unsigned long long>(t.positions), text::kMoves,
                static_cast<unsigned long long>(t.moves));
    // Flushing makes each line appear at once, even when standard output is a pipe.
    std::fflush(stdout);
}

}  // namespace

int answerHelpOrVersion(int argc, char** argv) {
    return zw::program::answerHelpOrVersion(kProgram, argc, argv);
}

// Any argument starting with '-' that is more than a lone "-" selects the command line: "transfol
// a.pgn" opens the window, "transfol --book x" does not. argv[i][1] is read only after argv[i][0]
// is known to be '-', so it is never past the terminator.
bool wantsCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0') return true;
    return false;
}

int runCommandLine(int argc, char** argv) {
    Arguments a;
    std::string error;
    if (!parse(argc, argv, &a, &error)) {
        return zw::program::usageError(kProgram, error);
    }
    Components c;
    // An empty message means the components were created.
    if (const auto msg = createComponents(c); !msg.empty()) {
        std::fprintf(stderr, "transfol: %s\n", msg.c_str());
        return 1;
    }
    if (InitDataBase(0, 0) != TAVX_OK) {
        std::fprintf(stderr, "transfol: %s\n", text::kDatabaseInitFailed);
        return 1;
    }
    registerConverters();
    int rc = 0;
    {
        if (a.create) {
            if (const auto msg = createBook(c.books.get(), a.book, a.format, a.description, false);
                !msg.empty()) {
                std::fprintf(stderr, "transfol: %s\n", msg.c_str());
                // The database is already open here, so it is closed before returning.
                ExitDataBase();
                return 1;
            }
        }
        const auto game = makePartiturGame();
        Importer im(c.books.get(), game.get());
        im.setOptions(a.options);
        std::int64_t shown = 0;
        // Only calls marked due can print. A line is printed when at least 1'000'000'000 clock
        // ticks have passed since the last printed line, and shown starts at 0, so the first due
        // call prints.
        im.onProgress = [&](bool due) {
            // A line a second at most; the totals are asked for only then.
            if (!due) return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            if (now - shown < 1'000'000'000) return;
            shown = now;
            printTotals(im.totals());
        };
        ImportTotals last;
        // A nonempty name announces the source about to be read, and an empty name marks the end
        // of the run.
        im.onSource = [&](const std::string& source) {
            if (!source.empty()) {
                std::printf("%s %s\n", text::kDatabase, source.c_str());
                std::fflush(stdout);
            } else {
                last = im.totals();  // the book is still open here
            }
        };
        const bool ok = im.run(a.book, a.sources);
        if (!ok) {
            std::fprintf(stderr, "transfol: %s\n", im.message().c_str());
            rc = 1;
        } else {
            // The totals captured in onSource are printed, not im.totals() read after the run.
            std::printf("games %llu positions %llu moves %llu\n",
                        static_cast<unsigned long long>(last.games),
                        static_cast<unsigned long long>(last.positions),
                        static_cast<unsigned long long>(last.moves));
        }
    }
    ExitDataBase();
    return rc;
}

}  // namespace zw::transfol
