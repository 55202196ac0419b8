// zwpgn: reads, writes and converts PGN files through the game object.
//
//   zwpgn check [-q] FILE...  reads every game; per file and in total:
//                             games <N> plies <N> stopped <N> bytes <N> seconds <S>
//                             and, unless -q, each game whose reading stopped early
//                             on stderr: FILE:LINE: game N stopped (why) at "text"
//   zwpgn cat FILE...         writes every game back as PGN
//   zwpgn bin FILE OUT        writes every game of FILE as a binary game record
//   zwpgn unbin OUT           writes every record of such a file back as PGN
//
// A file of binary game records starts with the eight bytes "ZWGR" and the
// format number 1 (32-bit little-endian); then, per game, its byte count
// (32-bit little-endian) and the record as the game object's Save writes it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "zw/mapped_file.h"
#include "zw/partitur/partitur.h"
#include "zw/pgn/pgn_split.h"
#include "zw/program_help.h"

namespace {

using zw::CPartitur;

// Text shared by usageError and answerHelpOrVersion; the exit codes it names are the ones check,
// cat, bin, unbin and main return.
constexpr zw::program::Text kProgram{
    "zwpgn",
    "usage: zwpgn check [-q] FILE...\n"
    "       zwpgn cat FILE...\n"
    "       zwpgn bin FILE OUT\n"
    "       zwpgn unbin OUT\n",
    "Reads, writes and converts PGN files through the game object.\n"
    "\n"
    "  check [-q] FILE...  read every game; per file and in total: games, plies,\n"
    "                      games whose reading stopped early, bytes, seconds; each\n"
    "                      game that stopped is named on standard error with its\n"
    "                      line, the text and the reason (-q: the counts only)\n"
    "  cat FILE...         write every game back as PGN on standard output\n"
    "  bin FILE OUT        write every game of FILE to OUT as binary game records\n"
    "  unbin OUT           write every record of such a file back as PGN\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 usage error.\n"};

// Four characters with no terminating zero, so sizeof kMagic is 4; together with the 32-bit
// kFormat after them they make the eight-byte header that unbin checks.
constexpr char kMagic[4] = {'Z', 'W', 'G', 'R'};
constexpr std::uint32_t kFormat = 1;

// Finds the size by seeking to the end, then reads the whole file into out in one call; an empty
// file gives an empty string and true.
bool readFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(out.data(), size);
    return static_cast<bool>(in) || in.eof();
}

// Appends v lowest byte first, so 1 becomes the bytes 01 00 00 00 and 0x0102 becomes 02 01 00 00.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    // Each char goes through uint8_t before widening, so a byte 0xFF adds 255 rather than a
    // sign-extended value.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(p[i])} << (8 * i);
    return v;
}

struct Totals {
    std::uint64_t games = 0, plies = 0, stopped = 0, bytes = 0;
    double seconds = 0;
    void add(const Totals& o) {
        games += o.games, plies += o.plies, stopped += o.stopped, bytes += o.bytes;
        seconds += o.seconds;
    }
    // Prints the line the test searches for, such as "games 4 plies 7 stopped 2 bytes ... seconds
    // ...".
    void print(const char* prefix) const {
        std::printf("%sgames %" PRIu64 " plies %" PRIu64 " stopped %" PRIu64 " bytes %" PRIu64
                    " seconds %.3f\n",
                    prefix, games, plies, stopped, bytes, seconds);
    }
};

int usage(std::string_view why = {}) {
    return zw::program::usageError(kProgram, why);
}

// A file named like an option is more likely a typing error than a file.
const char* firstOption(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0') return argv[i];
    return nullptr;
}

// Line numbers of offsets that only grow, counted once over the text.
class LineCounter {
  public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    std::uint64_t lineOf(std::size_t offset) {
        offset = std::min(offset, text_.size());
        for (; pos_ < offset; ++pos_)
            if (text_[pos_] == '\n') ++line_;
        return line_;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
};

// -q and -v are only recognised as the first argument; any later argument starting with "-" is
// refused as an unknown option.
int check(int argc, char** argv) {
    bool quiet = false;
    int first = 0;
    // -v was needed to name the stopped games before they were named by default.
    if (argc > 0 && std::strcmp(argv[0], "-q") == 0)
        quiet = true, first = 1;
    else if (argc > 0 && std::strcmp(argv[0], "-v") == 0)
        first = 1;
    if (first >= argc) return usage("check: no file given");
    if (const char* o = firstOption(argc - first, argv + first))
        return usage(std::string("unknown option ") + o);
    auto game = CPartitur::create();
    Totals all;
    int rc = 0;
    for (int f = first; f < argc; ++f) {
        zw::MappedFile file(argv[f]);
        if (!file.ok()) {
            std::fprintf(stderr, "zwpgn: cannot read %s\n", argv[f]);
            rc = 1;
            continue;
        }
        const std::string_view text = file.text();
        Totals t;
        // Timing starts after the file is mapped, so seconds covers splitting and reading the
        // games.
        auto begin = std::chrono::steady_clock::now();
        zw::pgn::PgnSplitter split(text);
        LineCounter lines(text);
        std::string_view g;
        // The splitter hands out each game as a view into text, in file order, which LineCounter
        // needs.
        while (split.next(g)) {
            game->put_PGN(g);
            zw::PgnReadInfo info = game->lastRead();
            ++t.games;
            // Plies read before a stop still count; game 2 of the test adds its two.
            t.plies += static_cast<std::uint64_t>(info.outcome.moves);
            if (!info.outcome.complete()) {
                ++t.stopped;
                if (!quiet) {
                    // The stop offset is relative to the movetext; adding movetextStart makes it
                    // relative to the game, clamped to its end.
                    const std::size_t at =
                        std::min(info.movetextStart + info.outcome.offset, g.size());
                    // At most 24 characters, cut at the first newline, such as Ke3 Nf6 * from the
                    // test's game 2.
                    std::string_view token = g.substr(at, 24);
                    token = token.substr(0, std::min(token.find('\n'), token.size()));
                    const auto line =
                        lines.lineOf(static_cast<std::size_t>(g.data() - text.data()) + at);
                    std::fprintf(stderr,
                                 "%s:%" PRIu64 ": game %" PRIu64 " stopped (%s%s) at \"%.*s\"\n",
                                 argv[f], line, t.games,
                                 std::string(zw::pgn::stopReasonText(info.outcome.reason)).c_str(),
                                 info.fenRefused ? ", FEN refused" : "",
                                 static_cast<int>(token.size()), token.data());
                }
            }
        }
        t.bytes = text.size();
        t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The file's line, prefixed by its name; the totals over all files follow after the last
        // file.
        std::printf("%s: ", argv[f]);
        t.print("");
        all.add(t);
    }
    all.print("");
    // Stopped games never change the exit status; only an unreadable file makes it 1.
    return rc;
}

int cat(int argc, char** argv) {
    if (argc == 0) return usage("cat: no file given");
    if (const char* o = firstOption(argc, argv)) return usage(std::string("unknown option ") + o);
    auto game = CPartitur::create();
    std::string text, out;
    int rc = 0;
    for (int f = 0; f < argc; ++f) {
        if (!readFile(argv[f], text)) {
            std::fprintf(stderr, "zwpgn: cannot read %s\n", argv[f]);
            rc = 1;
            continue;
        }
        zw::pgn::PgnSplitter split(text);
        std::string_view g;
        while (split.next(g)) {
            game->put_PGN(g);
            // Writes the game as the object holds it after put_PGN, one game after another with
            // nothing between.
            game->get_PGN(&out);
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    return rc;
}

int bin(const char* in, const char* outPath) {
    std::string text;
    if (!readFile(in, text)) {
        std::fprintf(stderr, "zwpgn: cannot read %s\n", in);
        return 1;
    }
    // The header, then a length and a record for each game, all built in memory and written to OUT
    // at once.
    std::string out(kMagic, sizeof kMagic);
    put32(out, kFormat);
    auto game = CPartitur::create();
    zw::pgn::PgnSplitter split(text);
    std::string_view g;
    std::string record;
    while (split.next(g)) {
        game->put_PGN(g);
        game->saveRecord(&record);
        put32(out, static_cast<std::uint32_t>(record.size()));
        out += record;
    }
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // flush reports a failed open or write, which then gives exit status 1.
    if (!file.flush()) {
        std::fprintf(stderr, "zwpgn: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

int unbin(const char* path) {
    std::string data;
    if (!readFile(path, data)) {
        std::fprintf(stderr, "zwpgn: cannot read %s\n", path);
        return 1;
    }
    // A file with fewer than eight bytes, another magic or another format number is refused before
    // any record is read.
    if (data.size() < 8 || std::memcmp(data.data(), kMagic, 4) != 0 ||
        get32(data.data() + 4) != kFormat) {
        std::fprintf(stderr, "zwpgn: %s is no file of game records\n", path);
        return 1;
    }
    auto game = CPartitur::create();
    std::string out;
    std::size_t pos = 8;
    while (pos < data.size()) {
        // Checked before get32, which always reads four bytes.
        if (data.size() - pos < 4) {
            std::fprintf(stderr, "zwpgn: %s ends inside a record length\n", path);
            return 1;
        }
        std::uint32_t n = get32(data.data() + pos);
        pos += 4;
        // Comparing n with what is left avoids overflow in pos + n. At pos 12 of a 100-byte file,
        // n = 200 is refused because 88 bytes remain.
        if (n > data.size() - pos) {
            std::fprintf(stderr, "zwpgn: %s: a record runs past the end of the file\n", path);
            return 1;
        }
        // Each record is written as PGN before the next is read, so earlier games are already out
        // when a later record fails.
        game->loadRecord(std::string_view(data).substr(pos, n));
        pos += n;
        game->get_PGN(&out);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Returns its code when it answered help or version; a negative value means carry on.
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    // check and cat parse their own options and file lists, so they are dispatched before the
    // option check below.
    if (cmd == "check") return check(argc - 2, argv + 2);
    if (cmd == "cat") return cat(argc - 2, argv + 2);
    if (const char* o = firstOption(argc - 2, argv + 2))
        return usage(std::string("unknown option ") + o);
    if (cmd == "bin" && argc == 4) return bin(argv[2], argv[3]);
    if (cmd == "unbin" && argc == 3) return unbin(argv[2]);
    // An unknown command starting with "-" is reported as an unknown option; anything else gets
    // the bare usage message.
    return usage(cmd.starts_with("-") ? "unknown option " + cmd : std::string());
}
