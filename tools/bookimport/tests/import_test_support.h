#pragma once
// Shared helpers: a scratch folder, a fresh own-format book, and read-back of the
// moves a book holds for a position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zw/chess/notation.h"
#include "zw/folianto/folianto.h"
#include "zw/folianto/game_text.h"
#include "zw/transfol/import_game.h"
#include "zw/transfol/importer.h"

namespace zw::transfol::testing {

namespace fs = std::filesystem;

inline fs::path scratchDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir =
        fs::temp_directory_path() / ("transfol-" + std::to_string(::getpid()) + "-" +
                                     info->test_suite_name() + "-" + info->name() + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The FEN after SAN moves from the start position ("" when one is illegal).
inline std::string fenAfter(const std::string& moves) {
    chess::ChessPosition board;
    board.reset();
    std::istringstream in(moves);
    std::string w;
    while (in >> w) {
        const auto m = folianto::moveOfText(board, w);
        if (!m || !folianto::playMove(board, *m)) return {};
    }
    CHSBRD snap{};
    board.getPosition(snap);
    return chess::writeFen(snap);
}

// A new book manager without ECO names (so no ECO file is looked for).
inline ComPtr<folianto::CZWFolianto> newBookManager() {
    auto books = makeObject<folianto::CZWFolianto>();
    books->PutBookInfo(-1, "ECOCodeFileName", "");
    return books;
}

// The book's move list for the position after `moves`, one line per move.
inline std::string bookMovesAfter(const fs::path& book, const std::string& moves) {
    auto books = newBookManager();
    int h = -1;
    if (failed(books->OpenBook(book.string(), 0, &h))) return "<cannot open>";
    std::string out;
    books->GetBookMoves(fenAfter(moves), &out);
    books->CloseBook(h);
    return out;
}

// The SAN words that begin the lines of a move list.
inline std::vector<std::string> sanOf(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) out.push_back(line.substr(0, line.find(' ')));
    return out;
}

inline std::string bookInfo(const fs::path& book, const std::string& key) {
    auto books = newBookManager();
    int h = -1;
    if (failed(books->OpenBook(book.string(), 0, &h))) return "<cannot open>";
    std::string v;
    books->GetBookInfo(h, key, &v);
    books->CloseBook(h);
    return v;
}

// A fresh own-format book in a scratch folder and an importer feeding it through
// the game object.
struct ImportFixture {
    explicit ImportFixture(const std::string& name) : dir(scratchDir(name)), book(dir / "out.bk") {
        EXPECT_EQ(createBook(books.get(), book.string(), "ZWSTD", "test", false), "");
    }
    bool run(const std::vector<fs::path>& sources, const ImportOptions& o = {}) {
        im.setOptions(o);
        std::vector<std::string> files;
        for (const auto& s : sources) files.push_back(s.string());
        return im.run(book.string(), files);
    }
    bool run(const std::vector<fs::path>& sources, int moves) {
        ImportOptions o;
        o.moves = moves;
        return run(sources, o);
    }
    fs::path dir, book;
    ComPtr<folianto::CZWFolianto> books = newBookManager();
    std::unique_ptr<ImportGame> game = makePartiturGame();
    Importer im{books.get(), game.get()};
};

}  // namespace zw::transfol::testing
