// Real game collections read where they lie: every game reads, and writing it back
// and reading that again gives the same game, as text and as a binary record; the
// record is the same whether the move codes are worked out at once or later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "text_helpers.h"
#include "zw/pgn/pgn_split.h"
#include "zw/testdata/shared_data.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pgnFiles(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable root from throwing. A path that is not
    // a directory gives an empty list, and the callers skip or fail on that.
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".pgn" || ext == ".PGN")) out.push_back(e.path());
    }
    // Sorting fixes the order in which files are checked and reported.
    std::sort(out.begin(), out.end());
    return out;
}

struct Summary {
    int games = 0, stopped = 0;
    // Counts by stop reason text, with ", FEN refused" added when the FEN was refused too.
    std::map<std::string, int> reasons;
};

void checkFiles(const std::vector<fs::path>& files, Summary& sum) {
    // The four games are reused for every game. Each put_PGN or loadRecord replaces what the
    // object held. eager works out move codes as it reads, g leaves them for later.
    CPartitur g, h, k, eager;
    eager.setCodesAtOnce(true);
    for (const auto& path : files) {
        // Read as binary, so CR LF line ends reach the splitter as they stand in the file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        std::string text = buf.str();
        pgn::PgnSplitter split(text);
        std::string_view game;
        int index = 0;
        while (split.next(game)) {
            ++index;
            ++sum.games;
            g.put_PGN(game);
            PgnReadInfo info = g.lastRead();
            // A game that stops early is counted and reported, but its kept part still goes
            // through every round trip below.
            if (!info.outcome.complete()) {
                ++sum.stopped;
                std::string why(pgn::stopReasonText(info.outcome.reason));
                if (info.fenRefused) why += ", FEN refused";
                ++sum.reasons[why];
                std::cout << "  stops: " << path.filename().string() << " game " << index << ": "
                          << why << " at \""
                          << game.substr(info.movetextStart + info.outcome.offset,
                                         std::min<std::size_t>(info.outcome.tokenSize, 20))
                          << "\"\n";
            }
            const std::string list = listText(g);
            const std::string first = pgnOf(g);
            // The written PGN must read to its end and give the same list and the same text again.
            h.put_PGN(first);
            ASSERT_TRUE(h.lastRead().outcome.complete()) << path << " game " << index;
            ASSERT_EQ(listText(h), list) << path << " game " << index;
            ASSERT_EQ(pgnOf(h), first) << path << " game " << index;
            const std::string rec = saved(g);
            eager.put_PGN(game);
            ASSERT_EQ(saved(eager), rec) << path << " game " << index << " (codes at once)";
            // Loading the record and saving it must give the same bytes. listText decodes the
            // loaded record before listing.
            k.loadRecord(rec);
            ASSERT_EQ(saved(k), rec) << path << " game " << index;
            ASSERT_EQ(listText(k), list) << path << " game " << index;
        }
    }
}

TEST(RealGames, PychessLearnFiles) {
    auto files = pgnFiles("/usr/share/pychess/learn");
    if (files.empty()) GTEST_SKIP() << "no PGN files in /usr/share/pychess/learn (package pychess)";
    Summary sum;
    checkFiles(files, sum);
    std::cout << sum.games << " games, " << sum.stopped << " stopped early\n";
    EXPECT_GT(sum.games, 1000);
    // The few that stop hold moves that are illegal where they stand.
    for (const auto& [why, n] : sum.reasons) EXPECT_EQ(why, "unplayable move");
    EXPECT_LE(sum.stopped, 10);
}

TEST(RealGames, SharedNastyCollection) {
    const fs::path root = zw::testdata::sharedData("pgn/nasty");
    ZW_NEED_SHARED_DATA(root);
    const auto files = pgnFiles(root);
    ASSERT_FALSE(files.empty()) << "no PGN file in " << root;
    Summary sum;
    checkFiles(files, sum);
    std::cout << sum.games << " games, " << sum.stopped << " stopped early\n";
    // This collection only reports its stops and asserts nothing about them.
    for (const auto& [why, n] : sum.reasons) std::cout << "  " << n << " x " << why << '\n';
}

TEST(RealGames, Chess960CollectionsReadToTheirEnds) {
    const fs::path tcec = zw::testdata::sharedData("pgn/engine/tcec");
    const fs::path fics = zw::testdata::sharedData("pgn/human/misc/fatics-fics-chess960.pgn");
    ZW_NEED_SHARED_DATA(tcec, fics);
    std::vector<fs::path> files{fics};
    for (const fs::path& p : pgnFiles(tcec)) {
        const std::string name = p.filename().string();
        // These filename parts select the Chess960 files among the engine collections.
        if (name.find("FRC") != std::string::npos || name.find("Frc") != std::string::npos ||
            name.find("Dfrc") != std::string::npos || name.find("Frd") != std::string::npos)
            files.push_back(p);
    }
    ASSERT_GE(files.size(), 5u);
    Summary sum;
    checkFiles(files, sum);
    std::cout << sum.games << " Chess960 games\n";
    EXPECT_GE(sum.games, 200);
    // Every game in these files is expected to read to its end.
    EXPECT_EQ(sum.stopped, 0);
}

}  // namespace
}  // namespace zw::test
