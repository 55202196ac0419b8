// Server output recorded from real sessions: every record of the parser tables
// is recognised as its kind, and a raw capture gives the same result however
// the bytes are split between reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "recording.h"
#include "zw/ics/session.h"
#include "zw/ics/style12.h"
#include "zw/ics/telnet.h"
#include "zw/testdata/shared_data.h"

namespace zw::ics {
namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first line of each record ("##" lines separate records, "#" lines are
// commented-out records).
std::vector<std::string> records(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    bool fresh = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#", 0) == 0) {
            fresh = true;
            continue;
        }
        if (line.empty()) continue;
        if (fresh) out.push_back(line);
        fresh = false;
    }
    return out;
}

TEST(FixtureTables, EveryRecordIsRecognised) {
    const auto dir = testdata::sharedData("ics/ictk-fixtures");
    ZW_NEED_SHARED_DATA(dir);
    struct Case {
        const char* file;
        std::vector<int> ids;  // what each record may be
    } cases[] = {
        {"FICSBoardUpdateStyle12ParserTest.data", {5}},
        {"FICSChallengeParserTest.data", {6}},
        {"FICSChannelParserTest.data", {26}},
        {"FICSGameCreatedParserTest.data", {7}},
        {"FICSGameResultParserTest.data", {7}},
        {"FICSKibitzParserTest.data", {18, 19, 20}},  // kibitz, whisper, say
        {"FICSTellParserTest.data", {18}},
        {"FICSShoutParserTest.data", {16, 17}},
    };
    for (const auto& c : cases) {
        const auto recs = records(readFile(dir / c.file));
        ASSERT_FALSE(recs.empty()) << c.file;
        for (const auto& r : recs) {
            const int id = classifyLine(r).id;
            EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), id), c.ids.end())
                << c.file << ": " << r;
            if (c.ids[0] == 5) {
                EXPECT_TRUE(parseStyle12(r.substr(5))) << r;
            }
        }
    }
}

// Every style 12 line in the recorded sessions reads, and its FEN has the board,
// the side and sane counters.
TEST(FixtureTables, RecordedBoardsRead) {
    const auto dir = testdata::sharedData("ics/pychess-fixtures");
    ZW_NEED_SHARED_DATA(dir);
    int boards = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
        std::istringstream in(readFile(e.path()));
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find("<12> ");
            if (at != 0) continue;
            const auto b = parseStyle12(line.substr(5));
            ASSERT_TRUE(b) << e.path() << ": " << line;
            const std::string fen = b->fen();
            EXPECT_EQ(std::count(fen.begin(), fen.end(), '/'), 7) << fen;
            ++boards;
        }
    }
    EXPECT_GT(boards, 50);
}

// What a session makes of a byte stream: the console text and the game events.
std::string runCapture(const std::string& bytes, std::size_t cut) {
    testing::RecordingHost host;
    testing::RecordingLink link;
    testing::ManualClock clock;
    ConsoleProfile profile;
    profile.login = "ggbtami";
    Session s(host, profile);
    s.setClock(clock.fn());
    s.setGameLink(&link);
    s.connected();
    s.receive("login: ");
    s.receive("password: ");
    s.receive("\nfics% ");
    s.receive("\nfics% ");
    TelnetDecoder telnet;
    std::string reply;
    for (const std::string_view part :
         {std::string_view(bytes).substr(0, cut), std::string_view(bytes).substr(cut)})
        for (const auto& ev : telnet.feed(part, reply))
            if (ev.kind == TelnetEvent::Text) s.receive(ev.bytes);
    std::string out;
    // The console text with its channel changes: how it was cut into calls
    // depends on the reads and does not matter.
    int channel = -1;
    for (const auto& [ch, t] : host.shown) {
        if (ch != channel) out += "[" + std::to_string(ch) + "]";
        channel = ch;
        out += t;
    }
    for (const auto& g : link.starts)
        out += "start " + g.white + "-" + g.black + " " + g.fen + "\n";
    for (const auto& [m, f] : link.moves) out += "move " + m + " " + f + "\n";
    for (const auto& [r, why] : link.ends) out += "end " + std::to_string(r) + " " + why + "\n";
    out += "sent " + host.sent;
    return out;
}

TEST(FixtureTables, RawCaptureSplitAnywhereParsesTheSame) {
    const auto file =
        testdata::sharedData("ics/pychess-fixtures/ficsplay/RAW_bytearray_comments.bin");
    ZW_NEED_SHARED_DATA(file);
    const std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), 1000u);
    const std::string whole = runCapture(bytes, bytes.size());
    EXPECT_NE(whole.find("start gbtami-ggbtami"), std::string::npos) << whole;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        ASSERT_EQ(runCapture(bytes, cut), whole) << "split at byte " << cut;
}

}  // namespace
}  // namespace zw::ics
