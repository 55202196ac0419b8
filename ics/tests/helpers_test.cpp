/*
 * Unit checks for four helpers: how a lag helper launch is planned from a profile and helper
 * settings, the reconnect backoff that doubles up to a cap, the layout of a hex dump trace, and
 * picking the word under a given column of a console line. No socket is opened.
 */
#include <gtest/gtest.h>

#include "zw/ics/lag_helper.h"
#include "zw/ics/reconnect.h"
#include "zw/ics/session.h"
#include "zw/ics/trace.h"

namespace zw::ics {
namespace {

TEST(LagHelper, DefaultsAndArguments) {
    ConsoleProfile p;
    p.host = "freechess.org";
    p.port = 5000;
    p.lagControl = LAG_TIMESEAL;
    HelperSettings seal = defaultHelper(LAG_TIMESEAL, "/opt/zw");
    EXPECT_EQ(seal.dir, "/opt/zw/timeseal");
    seal.app = "/bin/true";  // a program that exists stands in for timeseal
    std::string error;
    HelperLaunch l = planHelper(p, seal, &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(l.program, "/bin/true");
    EXPECT_EQ(l.args, (std::vector<std::string>{"freechess.org", "5000", "-p", "5000"}));
    EXPECT_EQ(l.connectHost, "127.0.0.1");
    EXPECT_EQ(l.connectPort, 5000);

    HelperSettings stamp = defaultHelper(LAG_TIMESTAMP, "/opt/zw");
    // With the timestamp defaults, the second port (23) fills both port slots and the last value
    // (99) is not used.
    EXPECT_EQ(helperArguments(stamp.params, "h", 23, 99),
              (std::vector<std::string>{"h", "23", "-p", "23"}));
    // A host name with a blank or a ";" stays one argument: nothing is a shell.
    EXPECT_EQ(helperArguments("%1 -x", "a b;rm", 1, 2), (std::vector<std::string>{"a b;rm", "-x"}));

    p.lagControl = LAG_TIMESEAL;
    HelperSettings missing = seal;
    missing.app = "no-such-helper-zw";
    planHelper(p, missing, &error);
    // A helper program that cannot be found is reported by name in the error text.
    EXPECT_NE(error.find("no-such-helper-zw"), std::string::npos);

    p.lagControl = LAG_SPECIAL;  // nothing named: straight to the server
    l = planHelper(p, seal, &error);
    EXPECT_TRUE(l.program.empty());
    EXPECT_EQ(l.connectHost, "freechess.org");
}

TEST(Backoff, DoublesToTheCapAndStopsAtTheLimit) {
    // Delays start at 1000 and double; 64000 would pass the 60000 cap, so the seventh delay and
    // the two after it are 60000, and after these nine delays next returns -1.
    Backoff b(1000, 60000, 9);
    std::vector<std::int64_t> got;
    for (int i = 0; i < 10; ++i) got.push_back(b.next());
    EXPECT_EQ(got, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000,
                                              60000, -1}));
    b.reset();
    EXPECT_EQ(b.next(), 1000);
}

TEST(Trace, HexDumpLayout) {
    const std::string d = hexDump(std::string("ab\x01", 3), true, "12:00:00.000");
    // Each dump line has 16 byte columns: the three bytes take 9 characters and 13 blank slots of
    // three follow, then the printable text, with a dot for the control byte.
    EXPECT_EQ(d, "12:00:00.000 <<\n61 62 01 " + std::string(13 * 3, ' ') + "| ab.\n");
}

TEST(WordAt, NamesUnderTheMouse) {
    const std::string line = "Handle(C) tells you: hey, Foo!";
    EXPECT_EQ(wordAt(line, 2), "Handle");
    EXPECT_EQ(wordAt(line, 6), "");  // "(" itself
    EXPECT_EQ(wordAt(line, 27), "Foo");
    // A column past the end of the line gives an empty word instead of failing.
    EXPECT_EQ(wordAt(line, 200), "");
}

}  // namespace
}  // namespace zw::ics
