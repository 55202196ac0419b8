// Adds the lines of real games to a new book in memory mode and in direct mode and
// reports positions per second. Until the chess core is wired in, a position's keys
// are a hash of the move texts leading to it (no transpositions) and a move is stored
// as a hash of its text; the book's work per ply is the same.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "zw/book/book.h"

using namespace zw::book;

namespace {

std::vector<std::vector<std::string>> readGames(const std::vector<std::string>& files,
                                                std::size_t minPlies) {
    std::vector<std::vector<std::string>> games;
    std::size_t plies = 0;
    const std::regex token(R"([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=[NBRQ])?[+#]?|O-O-O|O-O)");
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string line, text;
        auto flush = [&] {
            std::vector<std::string> moves;
            for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it)
                moves.push_back(it->str());
            if (!moves.empty()) {
                plies += moves.size();
                games.push_back(std::move(moves));
            }
            text.clear();
        };
        while (std::getline(in, line) && plies < minPlies) {
            if (!line.empty() && line[0] == '[') {
                if (!text.empty()) flush();
                continue;
            }
            std::string clean;
            int depth = 0;
            for (char c : line) {  // drop comments and variations
                if (c == '{' || c == '(') ++depth;
                if (depth == 0) clean += c;
                if ((c == '}' || c == ')') && depth > 0) --depth;
            }
            text += clean + " ";
        }
        if (!text.empty()) flush();
        if (plies >= minPlies) break;
    }
    return games;
}

std::uint32_t fnv(std::uint32_t h, const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

std::vector<std::vector<LinePly>> toLines(const std::vector<std::vector<std::string>>& games) {
    std::vector<std::vector<LinePly>> lines;
    for (const auto& g : games) {
        std::vector<LinePly> line;
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < g.size(); ++i) {
            LinePly p;
            p.key = {h, static_cast<std::uint16_t>(((h >> 16) ^ (h * 31)) | 1)};
            const std::uint32_t m = fnv(0x811C9DC5u, g[i]);
            p.move = encodeStoredMove(static_cast<std::uint8_t>(m & 0x77),
                                      static_cast<std::uint8_t>((m >> 8) & 0x77), 0);
            p.whiteMoves = i % 2 == 0;
            line.push_back(p);
            h = fnv(h, g[i]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(argv[i]);
    const auto games = readGames(files, 100000);
    const auto lines = toLines(games);
    std::size_t plies = 0;
    for (const auto& l : lines) plies += l.size();
    std::printf("games %zu, plies added %zu\n", lines.size(), plies);
    const std::string path = (std::filesystem::temp_directory_path() / "zw_book_bench.bk").string();
    for (const auto& [name, flags] : {std::pair{"memory", kOpenMemory}, std::pair{"direct", 0u}}) {
        CBook b;
        if (b.create(path, "ZWSTD2,LARGE") != zw::S_OK || b.close() != zw::S_OK ||
            b.open(path, flags) != 0) {
            std::fprintf(stderr, "cannot create %s\n", path.c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        for (const auto& l : lines) {
            if (zw::failed(b.addLine(l, 0, 3u << 8))) {
                std::fprintf(stderr, "add line failed\n");
                return 1;
            }
        }
        const zw::Status s = b.close();
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s mode: %.0f positions/s (%.2f s, status %d)\n", name, plies / secs, secs, s);
    }
    std::filesystem::remove(path);
    return 0;
}
