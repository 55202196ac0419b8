// Adds the lines of real games to a new book in memory mode and in direct mode and
// reports positions per second. The games are replayed on the chess core first
// (move texts matched against the legal moves, real position keys), and that
// replay is timed on its own.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "zw/book/book_board.h"

using namespace zw;
using namespace zw::book;

namespace {

struct Game {
    // The FEN comes from the FEN tag of the game's header.
    std::string fen;  // empty: the initial position
    std::vector<std::string> moves;
};

// Collects games until at least minPlies move tokens are gathered across all files, stopping
// mid-file once the count is reached. Only SAN-shaped tokens are kept. For example, "1. e4 e5 2.
// Nf3 1-0" yields e4, e5 and Nf3: move numbers and results do not match the pattern.
std::vector<Game> readGames(const std::vector<std::string>& files, std::size_t minPlies) {
    std::vector<Game> games;
    std::size_t plies = 0;
    const std::regex token(R"([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=[NBRQ])?[+#]?|O-O-O|O-O)");
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string line, text, fen;
        int depth = 0;  // inside comments and variations, also across lines
        // A game is stored only if it has at least one move. The text and FEN are cleared either
        // way, so they never leak into the next game.
        auto flush = [&] {
            Game g{fen, {}};
            for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it)
                g.moves.push_back(it->str());
            if (!g.moves.empty()) {
                plies += g.moves.size();
                games.push_back(std::move(g));
            }
            text.clear();
            fen.clear();
        };
        while (std::getline(in, line) && plies < minPlies) {
            // A header line outside any comment starts a new game. The text gathered so far
            // belongs to the previous game and is flushed first.
            if (depth == 0 && !line.empty() && line[0] == '[') {
                if (!text.empty()) flush();
                // Takes the text between the first two quotes of a FEN tag.
                if (line.rfind("[FEN \"", 0) == 0) fen = line.substr(6, line.find('"', 6) - 6);
                continue;
            }
            std::string clean;
            for (char c : line) {  // drop comments and variations
                // The depth is raised before the copy and lowered after it, so the opening and
                // closing brackets are themselves dropped. Braces and parentheses share one
                // counter.
                if (c == '{' || c == '(') ++depth;
                if (depth == 0) clean += c;
                if ((c == '}' || c == ')') && depth > 0) --depth;
            }
            // The added space keeps the last token of a line apart from the first token of the
            // next.
            text += clean + " ";
        }
        // The last game of a file has no following header to flush it.
        if (!text.empty()) flush();
        if (plies >= minPlies) break;
    }
    return games;
}

struct Lines {
    std::vector<std::vector<LinePly>> lines;
    std::size_t rejected = 0;  // games cut at an unreadable FEN or move text
};

// Replays each game on a BookLine. A bad FEN drops the whole game. A bad move counts the game as
// rejected but still keeps the plies played before it.
Lines toLines(const std::vector<Game>& games) {
    Lines out;
    BookLine line;
    for (const auto& g : games) {
        line.reset();
        if (!g.fen.empty() && failed(line.setFen(g.fen))) {
            std::fprintf(stderr, "game %zu: unreadable FEN \"%s\"\n",
                         out.lines.size() + out.rejected + 1, g.fen.c_str());
            ++out.rejected;
            continue;
        }
        for (const auto& text : g.moves) {
            if (failed(line.play(text))) {
                std::fprintf(stderr, "game %zu: no legal move \"%s\" after %zu plies\n",
                             out.lines.size() + out.rejected + 1, text.c_str(), line.size());
                ++out.rejected;
                break;
            }
        }
        // Keyed for revision "30", the revision of the books created below.
        if (line.size()) out.lines.push_back(line.plies(true));
    }
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(argv[i]);
    // At least 100000 plies are read, or all the files hold if fewer.
    const auto games = readGames(files, 100000);
    auto start = std::chrono::steady_clock::now();
    const Lines replayed = toLines(games);
    const double replaySecs = secondsSince(start);
    const auto& lines = replayed.lines;
    std::size_t plies = 0;
    for (const auto& l : lines) plies += l.size();
    std::printf("games %zu (%zu cut at an unreadable FEN or move), plies added %zu\n", lines.size(),
                replayed.rejected, plies);
    std::printf("replay on the chess core: %.0f positions/s (%.2f s)\n", plies / replaySecs,
                replaySecs);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zw_book_bench_" + std::to_string(::getpid()) + ".bk"))
                                 .string();
    // The same lines are added twice, once with kOpenMemory and once with no open flags, to a
    // freshly created book each time.
    for (const auto& [name, flags] : {std::pair{"memory", kOpenMemory}, std::pair{"direct", 0u}}) {
        CBook b;
        // The book is created, closed and reopened with the mode's flags; open signals success
        // with 0.
        if (b.create(path, "ZWSTD2,LARGE") != S_OK || b.close() != S_OK ||
            b.open(path, flags) != 0) {
            std::fprintf(stderr, "cannot create %s\n", path.c_str());
            return 1;
        }
        start = std::chrono::steady_clock::now();
        for (const auto& l : lines) {
            if (failed(b.addLine(l, 0, 3u << 8))) {
                std::fprintf(stderr, "add line failed\n");
                return 1;
            }
        }
        // The counts are read before close, and close is inside the timed span, so any final
        // write-out is included in the rate.
        const std::uint32_t positions = b.positionCount(), moves = b.moveCount();
        const Status s = b.close();
        const double secs = secondsSince(start);
        // The rate counts added plies, not distinct positions; the book's own position count is
        // printed beside it.
        std::printf("%s mode: %.0f positions/s (%.2f s, status %d, %u positions, %u moves)\n", name,
                    plies / secs, secs, s, positions, moves);
    }
    std::filesystem::remove(path);
    return 0;
}
