/*
 * Tests how typed lines and generated server commands are shaped. rawCommand prefixes by host,
 * Session sends through a recording host, the seek and match builders refuse bad options, and
 * validateProfile names the failing setting. Most cases are tables run under SCOPED_TRACE.
 */
#include "zw/ics/commands.h"

#include <gtest/gtest.h>

#include "recording.h"

namespace zw::ics {
namespace {

TEST(RawCommand, PrefixByServerFamily) {
    struct Case {
        const char* host;
        int type;
        const char* typed;
        const char* sent;
    } cases[] = {
        {"freechess.org", SERVER_CLIENT, "finger bobby", "finger bobby\n"},
        {"chessclub.com", SERVER_CLIENT, "finger bobby", "$finger bobby\n"},
        {"QUEEN.ChessClub.com", SERVER_CLIENT, "who", "$who\n"},
        {"chessclub.com", SERVER_CLIENT, "$who", "$who\n"},  // typed already: not doubled
        {"www.chess.net", SERVER_CLIENT, "games", "/games\n"},
        {"chessanytime.com", SERVER_CLIENT, "/games", "/games\n"},
        {"chessclub.com", DIRECT_CLIENT, "hello", "hello\n"},  // the own protocol has none
        // A line feed typed into the line can never start a second command.
        {"chessclub.com", SERVER_CLIENT, "tell x hi\nquit", "$tell x hiquit\n"},
        {"chessclub.com", SERVER_CLIENT, "", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.typed);
        EXPECT_EQ(rawCommand(c.host, c.type, c.typed), c.sent);
    }
}

TEST(RawCommand, TheSessionSendsTypedLinesWithThePrefix) {
    testing::RecordingHost host;
    ConsoleProfile p;
    p.host = "chessclub.com";
    p.login = "me";
    Session s(host, p);
    // Before connected() nothing is sent; the take() right after connecting discards whatever the
    // connection itself produced.
    s.sendRaw("who");  // not connected: nothing goes out
    EXPECT_EQ(host.take(), "");
    s.connected();
    host.take();
    s.sendRaw("who");
    // Unlike rawCommand(""), which gives "\n", the session sends nothing for an empty line, so
    // only "$who\n" is recorded.
    s.sendRaw("");
    EXPECT_EQ(host.take(), "$who\n");
    EXPECT_EQ(host.channelOf("$who"), CH_SEND);
}

TEST(ServerCommands, SeekAndMatchOptions) {
    // Applies one lambda to default options and maps a refusal to "<refused>" so that refusals can
    // be compared as strings.
    const auto seek = [](auto set) {
        SeekOptions o;
        set(o);
        return seekCommand(o).value_or("<refused>");
    };
    // Default options give "seek u a", and minutes of 0 is accepted rather than treated as unset.
    EXPECT_EQ(seek([](SeekOptions&) {}), "seek u a");
    EXPECT_EQ(seek([](SeekOptions& o) {
                  o.minutes = 5;
                  o.increment = 2;
                  o.rated = true;
                  o.colour = 'b';
                  o.automatic = false;
                  o.formula = true;
                  o.ratingRange = "1200-1600";
              }),
              "seek 5 2 r b m f 1200-1600");
    EXPECT_EQ(seek([](SeekOptions& o) { o.minutes = 0; }), "seek 0 u a");
    // Refused: an increment without minutes, minutes outside the accepted range, an unknown
    // colour, a range without a dash, a line feed, and a reversed or oversized range.
    for (auto bad : std::initializer_list<void (*)(SeekOptions&)>{
             [](SeekOptions& o) { o.increment = 3; },  // an increment without a time
             [](SeekOptions& o) { o.minutes = -1; },
             [](SeekOptions& o) { o.minutes = 1000; },
             [](SeekOptions& o) { o.colour = 'x'; },
             [](SeekOptions& o) { o.ratingRange = "1200"; },
             [](SeekOptions& o) { o.ratingRange = "1200-1600\nquit"; },
             [](SeekOptions& o) { o.ratingRange = "12000-1"; },
         })
        EXPECT_EQ(seek(bad), "<refused>");
    EXPECT_EQ(unseekCommand(std::nullopt), "unseek");
    // With an index the unseek targets that seek; without one the bare command is sent.
    EXPECT_EQ(unseekCommand(7), "unseek 7");

    const auto match = [](auto set) {
        MatchOptions o;
        o.opponent = "bobby";
        set(o);
        return matchCommand(o).value_or("<refused>");
    };
    EXPECT_EQ(match([](MatchOptions&) {}), "match bobby u");
    // White's minutes and increment come before Black's, then the colour letter.
    EXPECT_EQ(match([](MatchOptions& o) {
                  o.rated = true;
                  o.minutes = 5;
                  o.increment = 0;
                  o.blackMinutes = 3;
                  o.blackIncrement = 1;
                  o.colour = 'w';
              }),
              "match bobby r 5 0 3 1 w");
    // Refused: an empty name, a blank or line feed inside the name, a leading '-', Black's time
    // without White's, and an unknown colour.
    for (auto bad : std::initializer_list<void (*)(MatchOptions&)>{
             [](MatchOptions& o) { o.opponent = ""; },
             [](MatchOptions& o) { o.opponent = "bob by"; },
             [](MatchOptions& o) { o.opponent = "bob\nquit"; },
             [](MatchOptions& o) { o.opponent = "-x"; },
             [](MatchOptions& o) { o.blackMinutes = 3; },  // Black's time without White's
             [](MatchOptions& o) { o.colour = 'r'; },
         })
        EXPECT_EQ(match(bad), "<refused>");
}

// Each case changes one field of a default profile; a valid case must return an empty message,
// otherwise the fragment must appear in it.
TEST(ConsoleSettings, ValidationNamesTheFault) {
    struct Case {
        void (*set)(ConsoleProfile&);
        const char* fragment;  // nullptr: valid
    } cases[] = {
        {[](ConsoleProfile&) {}, nullptr},
        {[](ConsoleProfile& p) {
             // A DIRECT_SERVER profile needs no host, so clearing the host is still valid.
             p.type = DIRECT_SERVER;
             p.host.clear();
         },
         nullptr},
        {[](ConsoleProfile& p) { p.host.clear(); }, "host name is empty"},
        {[](ConsoleProfile& p) { p.host = "a b"; }, "blank"},
        {[](ConsoleProfile& p) { p.host = std::string(256, 'h'); }, "255"},
        {[](ConsoleProfile& p) { p.port = 0; }, "port"},
        {[](ConsoleProfile& p) { p.port = 65536; }, "port"},
        {[](ConsoleProfile& p) { p.minMoveDelay = 1001; }, "move delay"},
        {[](ConsoleProfile& p) { p.maxRematch = 10000; }, "rematch"},
        {[](ConsoleProfile& p) { p.login = std::string(33, 'x'); }, "login"},
        {[](ConsoleProfile& p) { p.analysisTarget = std::string(21, '1'); }, "channel"},
        {[](ConsoleProfile& p) { p.autoSeek = std::string(256, 's'); }, "seek"},
    };
    for (const auto& c : cases) {
        ConsoleProfile p;
        c.set(p);
        const std::string why = validateProfile(p);
        if (!c.fragment)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.fragment), std::string::npos) << c.fragment << ": " << why;
    }
}

}  // namespace
}  // namespace zw::ics
