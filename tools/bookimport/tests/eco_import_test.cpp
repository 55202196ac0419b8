// "Import ECO" through the game object's ECO editing.
#include "zw/transfol/eco_import.h"

#include <gtest/gtest.h>

#include "import_test_support.h"
#include "zw/partitur/partitur.h"

namespace zw::transfol {
namespace {

using namespace testing;

// Plays SAN moves from the start in a game that names positions from the given .bkx file. It
// returns the ECO text of the final position, or "<illegal>" when a move is refused.
std::string nameAfter(const std::string& bkx, std::initializer_list<const char*> moves) {
    auto game = CPartitur::create();
    game->put_ECOCodeDatabase(bkx);
    for (const char* m : moves)
        if (failed(game->InsertMove(m))) return "<illegal>";
    std::string name;
    game->get_ECOCodeText(&name);
    return name;
}

TEST(EcoImportTest, QuotedNamesAreStoredForTheirPositions) {
    const auto dir = scratchDir("eco");
    writeFile(dir / "names.txt",
              "; a comment line outside any entry\n"
              "\"King's Pawn\"\n"
              "1. e4\n"
              "\n"
              "\"Open Game\"\n"
              "1. e4 e5\n"
              "\n"
              "\"Broken\"\n"
              "1. e4 e5\n"
              "2. Zz9 Nc6\n"
              "\n"
              "\"Ruy Lopez\"\r\n"
              "1. e4 e5\r\n"
              "2. Nf3 Nc6 3. Bb5 *\r\n"
              "\r\n"
              "\"Queen's Pawn\"\n"
              "1.d4");
    auto game = CPartitur::create();
    const auto r = importEco(game.get(), (dir / "names.txt").string());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.output, (dir / "names.bkx").string());
    EXPECT_EQ(r.entries, 4);
    EXPECT_EQ(r.errors, std::vector<std::string>{"Invalid line 10 - [2. Zz9 Nc6]"});

    struct Case {
        std::initializer_list<const char*> moves;
        const char* name;
    } cases[] = {
        {{"e4"}, "King's Pawn"},
        {{"e4", "e5"}, "Open Game"},
        {{"e4", "e5", "Nf3", "Nc6", "Bb5"}, "Ruy Lopez"},
        {{"d4"}, "Queen's Pawn"},
        {{"e4", "e5", "Nf3"}, ""},
    };
    // The last case shows that a position with no entry of its own gets no name, even when it
    // follows named positions.
    for (const auto& c : cases) EXPECT_EQ(nameAfter(r.output, c.moves), c.name);
}

TEST(EcoImportTest, MissingInputFails) {
    auto game = CPartitur::create();
    // A missing input returns E_FAIL with no entries read.
    const auto r = importEco(game.get(), "/nonexistent/names.txt");
    EXPECT_EQ(r.status, E_FAIL);
    EXPECT_EQ(r.entries, 0);
}

}  // namespace
}  // namespace zw::transfol
