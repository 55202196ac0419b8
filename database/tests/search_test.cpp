/*
 * Checks key-list searches against eleven fixed games. SearchTest stores kGames in order in a
 * fresh database before each test and keeps their pointers, so found can turn search results back
 * into array indices. The cases cover case folding across scripts, colour choice, event, opening
 * and date filters, and batched TavxFindGames calls matching FindFirstGame/FindNextGame. Further
 * tests cover paging across deletions and additions, searches that see games added meanwhile, and
 * malformed key lists being refused.
 */
#include <algorithm>
#include <set>

#include "test_util.h"

namespace zw::tavx::test {
namespace {

struct Game {
    const char* white;
    const char* black;
    const char* event;
    const char* opening;
    std::uint8_t day, month;
    std::uint16_t year;
};

// The order matters, because every expected result is a list of indices into this array. Names
// differ in case and use Latin-1 and other scripts to exercise case folding.
const Game kGames[] = {
    {"Kasparov, Garry", "Karpov, Anatoly", "World Championship", "B44", 15, 10, 1985},
    {"Karpov, Anatoly", "Kasparov, Garry", "World Championship", "D55", 9, 11, 1985},
    {"kasparov, g", "Short, Nigel", "PCA World Ch", "C84", 7, 9, 1993},
    {"Short, Nigel", "Kasparov, Garry", "PCA World Ch", "C88", 0, 9, 1993},
    {"KARPOV, A", "Timman, Jan", "FIDE WCh", "D37", 0, 0, 1993},
    {"Tal, Mikhail", "Botvinnik, Mikhail", "World Championship", "E69", 15, 3, 1960},
    {"Östlund, Åsa", "Ørsted, Björn", "Nordic Open", "A00", 1, 1, 1984},
    {"Anand, V", "Kasparov, Garry", "PCA World Ch", "C80", 11, 9, 1995},
    {"Kasparov, Garry", "Anand, V", "PCA World Ch", "C84", 12, 10, 1995},
    {"Carlsen, M", "Anand, V", "World Championship", "D37", 9, 11, 2013},
    {"Łukasiewicz, Żaneta", "Παπαδόπουλος, Σ", "Warszawa Open", "B00", 1, 5, 1970},
};

class SearchTest : public LibraryTest {
  protected:
    // pointers[i] is the pointer of kGames[i], because games are added in array order.
    void SetUp() override {
        LibraryTest::SetUp();
        h = createDb("search.tdb");
        for (const auto& g : kGames) {
            RecordSpec s;
            s.white = g.white;
            s.black = g.black;
            s.event = g.event;
            s.opening = g.opening;
            s.day = g.day;
            s.month = g.month;
            s.year = g.year;
            pointers.push_back(add(h, makeRecord(s)));
        }
    }
    void TearDown() override {
        CloseDataBase(h);
        LibraryTest::TearDown();
    }
    // Indices into kGames of the games found.
    std::vector<int> found(const GamesFilter& f) {
        std::vector<int> out;
        // std::find yields pointers.size(), here 11, for a pointer that is not one of kGames. The
        // indices keep the order in which the search returned them.
        for (TAVXDBPTR p : findAll(h, buildKeyList(f).data()))
            out.push_back(static_cast<int>(std::find(pointers.begin(), pointers.end(), p) -
                                           pointers.begin()));
        return out;
    }
    TAVXHANDLE h = 0;
    std::vector<TAVXDBPTR> pointers;
};

// Fields left empty put no limit on the search, as the event, opening and date cases show.
GamesFilter filter(const char* p1, PlayerColour c, const char* p2 = "", const char* event = "",
                   const char* opening = "", const char* date = "") {
    GamesFilter f;
    f.player1 = p1;
    f.colour1 = c;
    f.player2 = p2;
    f.event = event;
    f.opening = opening;
    f.date = date;
    return f;
}

TEST_F(SearchTest, KeyListsFindTheGamesTheFilterDescribes) {
    struct Case {
        const char* what;
        GamesFilter f;
        std::vector<int> expected;
    };
    // The date cases compare whole dates: 10/9/1985 - 15/11/2013 keeps game 0 (15/10/1985) and
    // game 9 (9/11/2013) but drops 1960, 1970 and 1/1/1984. 7/9/1993-0/9/1995 keeps game 7
    // (11/9/1995) because day 0 in the bound covers that whole month, but drops game 3 (0/9/1993)
    // and game 8 (12/10/1995).
    const std::vector<Case> cases = {
        {"white prefix, any case", filter("KASPAROV", kWhite), {0, 2, 8}},
        {"black prefix", filter("kasparov", kBlack), {1, 3, 7}},
        {"either colour", filter("karpov", kEitherColour), {0, 1, 4}},
        {"two players with colours", filter("Kasp", kWhite, "karp"), {0}},
        {"player 1 black, player 2 white", filter("kasp", kBlack, "karp"), {1}},
        {"both either", filter("anand", kEitherColour, "kasp"), {7, 8}},
        {"whole name no longer than the text", filter("Kasparov, Garry X", kEitherColour), {}},
        {"Latin-1 letters fold too", filter("östlund", kWhite, "ØRSTED"), {6}},
        {"and every other script", filter("ŁUKASIEWICZ, ż", kWhite, "ΠΑΠΑΔΌΠΟΥΛΟΣ"), {10}},
        {"event", filter("", kEitherColour, "", "pca"), {2, 3, 7, 8}},
        {"opening", filter("", kEitherColour, "", "", "c8"), {2, 3, 7, 8}},
        {"year alone", filter("", kEitherColour, "", "", "", "1993"), {2, 3, 4}},
        {"years joined by -",
         filter("", kEitherColour, "", "", "", "1984-1993"),
         {0, 1, 2, 3, 4, 6}},
        {"single slash sets no date",
         filter("", kEitherColour, "", "", "", "9/1993"),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"exact day", filter("", kEitherColour, "", "", "", "9/11/1985"), {1}},
        {"day 0 matches any day", filter("", kEitherColour, "", "", "", "0/9/1993"), {2, 3}},
        {"range with open second day",
         filter("", kEitherColour, "", "", "", "7/9/1993-0/9/1995"),
         {2, 7}},
        {"a range compares whole dates",
         filter("", kEitherColour, "", "", "", "10/9/1985 - 15/11/2013"),
         {0, 1, 2, 3, 4, 7, 8, 9}},
        {"a range ending early in its year",
         filter("", kEitherColour, "", "", "", "1/1/1984-10/9/1995"),
         {0, 1, 2, 3, 4, 6}},
        {"everything at once", filter("kasparov", kWhite, "an", "pca", "C8", "1995"), {8}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.f), c.expected) << c.what;
    // A search with no match returns TAVX_RECORD_NOT_FOUND and records it against find-first.
    EXPECT_EQ(FindFirstGame(h, buildKeyList(filter("Nobody", kWhite)).data()),
              TAVX_RECORD_NOT_FOUND);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_FIND_FIRST}, int{TAVX_RECORD_NOT_FOUND}));
}

TEST_F(SearchTest, BatchesOfPointersAreWhatTheSearchFindsOneByOne) {
    for (const GamesFilter& f : {filter("", kEitherColour), filter("kasp", kEitherColour),
                                 filter("", kEitherColour, "", "", "", "1985-1995")}) {
        const auto keys = buildKeyList(f);
        // An empty filter is passed as a null list, which searches every game, as findAll does.
        const void* list = f.empty() ? nullptr : keys.data();
        const auto expected = findAll(h, list);
        // Each batch size must rebuild exactly the one-by-one result, resuming after the last
        // pointer returned and leaving that pointer current.
        for (std::uint32_t max : {1u, 2u, 5u, 100u}) {
            std::vector<TAVXDBPTR> got;
            TAVXDBPTR after = 0;
            std::vector<TAVXDBPTR> batch(max);
            std::uint32_t n = 0;
            int rc;
            while ((rc = TavxFindGames(h, list, after, batch.data(), max, &n)) == TAVX_OK) {
                // A TAVX_OK call with no pointers would leave `after` unchanged and got.back()
                // with nothing to read.
                ASSERT_GE(n, 1u);
                got.insert(got.end(), batch.begin(), batch.begin() + n);
                after = got.back();
                TAVXDBPTR current = 0;
                GetCurrentDBPTR(h, &current);
                EXPECT_EQ(current, after);
            }
            EXPECT_EQ(rc, TAVX_END_OF_INDEX);
            EXPECT_EQ(got, expected) << max;
        }
    }
}

TEST_F(SearchTest, PagesOfTheWholeCollectionFollowThisHandlesChanges) {
    // Later pages come from a kept list of ids; a change by this handle renews it.
    std::vector<TAVXDBPTR> page(3);
    std::uint32_t n = 0;
    ASSERT_EQ(TavxFindGames(h, nullptr, 0, page.data(), 3, &n), TAVX_OK);
    ASSERT_EQ(TavxFindGames(h, nullptr, page[2], page.data(), 3, &n), TAVX_OK);
    // n is the size of the second page, which may be below 3.
    const TAVXDBPTR after = page[n - 1];
    // Deleting a game and adding one through this handle in the middle of paging must show up in
    // the later pages: the deleted game is gone and the new one comes last.
    ASSERT_EQ(DeleteGameAbs(h, pointers[8]), TAVX_OK);
    RecordSpec s;
    s.white = "Late, Arrival";
    const TAVXDBPTR added = add(h, makeRecord(s));
    std::vector<TAVXDBPTR> rest;
    std::vector<TAVXDBPTR> batch(4);
    for (TAVXDBPTR from = after; TavxFindGames(h, nullptr, from, batch.data(), 4, &n) == TAVX_OK;
         from = rest.back())
        rest.insert(rest.end(), batch.begin(), batch.begin() + n);
    std::vector<TAVXDBPTR> expected;
    for (TAVXDBPTR p : findAll(h, nullptr))
        if (p > after) expected.push_back(p);
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), pointers[8]), 0);
    EXPECT_EQ(rest.back(), added);
}

TEST_F(SearchTest, ASearchSeesGamesAddedWhileItRuns) {
    const auto keys = buildKeyList(filter("tal", kWhite));
    // The search is started before "Tal, M" exists. After current is set back to Tal's game (index
    // 5), FindNextGame must reach the new game and then the end.
    ASSERT_EQ(FindFirstGame(h, keys.data()), TAVX_OK);
    RecordSpec s;
    s.white = "Tal, M";
    const TAVXDBPTR added = add(h, makeRecord(s));
    ASSERT_EQ(SetCurrentDBPTR(h, pointers[5]), TAVX_OK);
    ASSERT_EQ(FindNextGame(h, keys.data()), TAVX_OK);
    TAVXDBPTR p = 0;
    GetCurrentDBPTR(h, &p);
    EXPECT_EQ(p, added);
    EXPECT_EQ(FindNextGame(h, keys.data()), TAVX_END_OF_INDEX);
}

TEST_F(SearchTest, MalformedKeyListsAreRefused) {
    // KeyList is value-initialised, so every byte after the given ones is zero.
    auto list = [](std::initializer_list<std::uint8_t> bytes) {
        KeyList l{};
        std::copy(bytes.begin(), bytes.end(), l.begin());
        return l;
    };
    KeyList noEnd;
    noEnd.fill(0);
    // Writes a chunk header every four bytes while a whole chunk still fits, so no end marker
    // appears anywhere in the list.
    for (std::size_t i = 0; i + 4 <= noEnd.size(); i += 4) {
        noEnd[i] = 0xED;  // 1005 chunks of four bytes all the way
        noEnd[i + 1] = 0x03;
        noEnd[i + 2] = 4;
    }
    const KeyList cases[] = {
        noEnd,
        list({0xE9, 0x03, 0x07, 0x00, 0x03, 'a', 0}),      // colour 3
        list({0xEB, 0x03, 0x08, 0x00, 1, 1, 0xC6, 0x07}),  // date chunk too short
        list({0x39, 0x30, 0x05, 0x00, 'x'}),               // unknown chunk
        list({0xED, 0x03, 0x02, 0x00}),                    // shorter than its header
    };
    // Each malformed list must be refused by both find-first and find-next, not just by the first
    // search.
    for (const auto& c : cases) {
        EXPECT_EQ(FindFirstGame(h, c.data()), TAVX_E_KEY_LIST);
        EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_FIND_FIRST}, int{TAVX_E_KEY_LIST}));
        EXPECT_EQ(FindNextGame(h, c.data()), TAVX_E_KEY_LIST);
    }
}

}  // namespace
}  // namespace zw::tavx::test
