// zwbook: the book manager from the command line.
//   zwbook moves [--learn BASE] [--param KEY=VALUE]... BOOK... -- FEN|PGN-FILE
//   zwbook select [--seed N] [--param KEY=VALUE]... BOOK... -- FEN|PGN-FILE
//   zwbook info BOOK
//   zwbook add BOOK PGN-FILE [--max-plies N]
// Books are consulted in the order given (the first one first).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zw/book/book.h"
#include "zw/chess/notation.h"
#include "zw/folianto/folianto.h"
#include "zw/folianto/game_text.h"
#include "zw/mapped_file.h"
#include "zw/pgn/pgn_split.h"
#include "zw/program_help.h"

using namespace zw;
using namespace zw::folianto;

namespace {

constexpr zw::program::Text kProgram{
    "zwbook",
    "usage: zwbook moves [--learn BASE] [--param KEY=VALUE]... BOOK... -- FEN|PGN-FILE\n"
    "       zwbook select [--seed N] [--param KEY=VALUE]... BOOK... -- FEN|PGN-FILE\n"
    "       zwbook info BOOK\n"
    "       zwbook add BOOK PGN-FILE [--max-plies N]\n",
    "The opening books (.bk, and the foreign formats the book manager reads) from the\n"
    "command line. Books are consulted in the order given, the first one first.\n"
    "\n"
    "  moves   the book moves of a position (a FEN, or the end of the first game of a\n"
    "          PGN file, which move-tree books need) with their weights and marks;\n"
    "          --learn BASE also consults\n"
    "          the learning books BASE.wht.bkl and BASE.blk.bkl\n"
    "  select  the move the book manager would play there (--seed N repeats a choice)\n"
    "  --param KEY=VALUE  a move selection parameter (MinSelectPriority, Variation,\n"
    "          LearningStrength, Distribution, MaxLearningDepth, PrioritySelect)\n"
    "  info    the book's format, size and settings\n"
    "  add     add the games of a PGN file, up to --max-plies plies each; a book that\n"
    "          does not exist is made; the book is changed in memory and written once\n"
    "\n"
    "Exit status: 0 done, 1 a book or game was refused (or no book move), 2 usage error.\n"};

int usage(std::string_view why = {}) {
    return zw::program::usageError(kProgram, why);
}

int fail(const std::string& what, Status s) {
    std::fprintf(stderr, "zwbook: %s: %s\n", what.c_str(), statusText(s).c_str());
    return 1;
}

// The games of a PGN file, each as tag lines and move text; nothing when the file
// cannot be read (errno tells why).
std::optional<std::vector<std::string>> pgnGames(const std::string& file) {
    std::vector<std::string> games;
    const MappedFile text(file.c_str());
    if (!text.ok()) return std::nullopt;
    pgn::PgnSplitter split(text.text());
    for (std::string_view game; split.next(game);) games.emplace_back(game);
    return games;
}

// The position text of a FEN, or of the first game of a PGN file: its final
// position's FEN, a line feed and the game, for the books that find a position by
// the moves that led to it (move trees, own books of early revisions).
bool positionOf(const std::string& arg, std::string* text, bool* withGame) {
    std::error_code ec;
    *withGame = std::filesystem::is_regular_file(arg, ec);
    if (!*withGame) {
        *text = arg;
        return true;
    }
    const auto games = pgnGames(arg);
    if (!games || games->empty()) return false;
    chess::ChessPosition board;
    if (!setBoardFromGameText(board, games->front())) return false;
    CHSBRD snap{};
    board.getPosition(snap);
    *text = chess::writeFen(snap) + "\n" + games->front();
    return true;
}

// Opens the books so that the first one named ends up first in the list.
Status openBooks(CZWFolianto& f, const std::vector<std::string>& books) {
    for (auto it = books.rbegin(); it != books.rend(); ++it) {
        int h = -1;
        const Status s = f.OpenBook(*it, static_cast<std::int32_t>(book::kOpenReadOnly), &h);
        if (failed(s)) return fail("cannot open " + *it, s), s;
    }
    return S_OK;
}

int listOrSelect(bool select, int argc, char** argv) {
    auto f = makeObject<CZWFolianto>();
    std::vector<std::string> books;
    std::string learn, position;
    bool haveSeed = false;
    unsigned long seed = 0;
    std::vector<std::pair<std::string, std::string>> params;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") break;
        if (!select && a == "--learn" && i + 1 < argc) {
            learn = argv[++i];
        } else if (select && a == "--seed" && i + 1 < argc) {
            haveSeed = true;
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else if (a == "--param" && i + 1 < argc) {
            const std::string kv = argv[++i];
            const auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) return usage("--param needs KEY=VALUE: " + kv);
            params.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a.starts_with("-")) {
            return usage("unknown option " + a);
        } else {
            books.push_back(a);
        }
    }
    if (i + 1 >= argc || books.empty()) return usage();
    bool withGame = false;
    if (!positionOf(argv[i + 1], &position, &withGame))
        return fail("no game in " + std::string(argv[i + 1]), E_FAIL);
    if (failed(openBooks(*f, books))) return 1;
    if (haveSeed) f->seedRandom(static_cast<std::uint32_t>(seed));
    for (const auto& [key, value] : params) {
        const Status s = f->PutMoveSelectionParameters(key, value);
        if (failed(s)) return fail("parameter " + key + "=" + value, s);
    }
    if (!learn.empty()) {
        const Status s = f->PutMoveSelectionParameters("LearningBookFile", learn);
        if (failed(s)) return fail("learning books " + learn, s);
        f->PutMoveSelectionParameters("Distribution", "1");
    }
    std::string text;
    const Status s = select ? f->SelectBookMove(position, &text) : f->GetBookMoves(position, &text);
    if (failed(s)) {
        // A move tree knows a position only by the moves that led to it.
        if (!withGame)
            std::fputs(
                "zwbook: the book finds positions by their moves: give a PGN file instead of a "
                "FEN\n",
                stderr);
        return fail(select ? "SelectBookMove" : "BookMoves", s);
    }
    if (select && s == S_FALSE) {
        std::fputs("zwbook: no book move\n", stderr);
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    if (select) std::fputc('\n', stdout);
    return 0;
}

int info(const std::string& file) {
    auto f = makeObject<CZWFolianto>();
    std::string summary;
    Status s = f->GetBookInfoSummary(file, &summary);
    if (failed(s)) return fail(file, s);
    std::printf("%s\n", summary.c_str());
    int h = -1;
    s = f->OpenBook(file, static_cast<std::int32_t>(book::kOpenReadOnly), &h);
    if (failed(s)) return fail("cannot open " + file, s);
    for (const char* key : {"Description", "NumberOfPositions", "NumberOfMoves", "FileName",
                            "ReadOnly", "ScoreByMoveOrder", "MaxChainLength", "HandlerDLL"}) {
        std::string v;
        if (succeeded(f->GetBookInfo(h, key, &v))) std::printf("%s=%s\n", key, v.c_str());
    }
    return 0;
}

int add(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string file = argv[2], pgn = argv[3];
    int maxPlies = -1;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--max-plies" && i + 1 < argc)
            maxPlies = std::atoi(argv[++i]);
        else
            return usage(std::string("unknown option ") + argv[i]);
    }
    auto f = makeObject<CZWFolianto>();
    int h = -1;
    const auto games = pgnGames(pgn);
    if (!games) return fail("cannot read " + pgn, statusFromErrno(errno));
    std::error_code ec;
    Status s = S_OK;
    if (!std::filesystem::exists(file, ec)) {
        // Made empty first, then filled in memory like an existing book: one write of
        // the whole book at the end instead of one per move.
        s = f->CreateBook(file, "ZWSTD2", &h);
        if (failed(s)) return fail("cannot create " + file, s);
        s = f->CloseBook(h);
        if (failed(s)) return fail("cannot create " + file, s);
    }
    s = f->OpenBook(file, static_cast<std::int32_t>(book::kOpenMemory), &h);
    if (failed(s)) return fail("cannot open " + file, s);
    int added = 0, refused = 0;
    for (const std::string& g : *games) {
        s = f->AddBookMoves(h, g, maxPlies);
        if (failed(s)) {
            ++refused;
            std::fprintf(stderr, "zwbook: game %d: %s\n", added + refused, statusText(s).c_str());
        } else {
            ++added;
        }
    }
    s = f->CloseBook(h);
    if (failed(s)) return fail("writing " + file, s);
    std::printf("%d games added, %d refused\n", added, refused);
    return refused ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (argc >= 2 && argv[1][0] == '-') return usage(std::string("unknown option ") + argv[1]);
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "moves") return listOrSelect(false, argc, argv);
    if (cmd == "select") return listOrSelect(true, argc, argv);
    if (cmd == "info" && argc == 3) return info(argv[2]);
    if (cmd == "add") return add(argc, argv);
    return usage();
}
