/*
 * Checks that CommandLineOptions::parse turns switch arguments into typed fields and plain
 * arguments into the file list, and that redacted hides login passwords before arguments are
 * shown. Each case lists every field, so the cases also show the defaults: host type and options
 * 0, port 5000, empty strings and no files.
 */
#include <gtest/gtest.h>

#include "zw/shell/command_line_options.h"

namespace zw::shell {
namespace {

TEST(CommandLine, SwitchesAndFiles) {
    struct Case {
        std::vector<std::string> args;
        int hostType, hostOptions;
        std::string host;
        int port;
        std::string name, password, engine, subEngine;
        std::vector<std::string> files;
    };
    // The cases show several rules. Switch names match in any case and with one or two dashes. A
    // host type of 7 leaves the default 0. A trailing :number on the host becomes the port, and a
    // bracketed address keeps its brackets, so [::1]:23 gives host [::1] and port 23. A name
    // without a colon leaves the password empty.
    const Case cases[] = {
        {{"-HostType=7"}, 0, 0, "", 5000, "", "", "", "", {}},
        {{"--hosttype=2", "-HostOptions=3"}, 2, 3, "", 5000, "", "", "", "", {}},
        {{"-Host=chess.example.org"}, 0, 0, "chess.example.org", 5000, "", "", "", "", {}},
        {{"-Host=chess.example.org:5001"}, 0, 0, "chess.example.org", 5001, "", "", "", "", {}},
        {{"-Host=[::1]:23"}, 0, 0, "[::1]", 23, "", "", "", "", {}},
        {{"-Name=anna:s3cret"}, 0, 0, "", 5000, "anna", "s3cret", "", "", {}},
        {{"-Name=bob"}, 0, 0, "", 5000, "bob", "", "", "", {}},
        {{"-Engine=stockfish", "-SubEngine=Fast Blitz"},
         0,
         0,
         "",
         5000,
         "",
         "",
         "stockfish",
         "Fast Blitz",
         {}},
        // A slash starts a path, never a switch.
        {{"/home/anna/game.pgn", "b.pgn"},
         0,
         0,
         "",
         5000,
         "",
         "",
         "",
         "",
         {"/home/anna/game.pgn", "b.pgn"}},
    };
    for (const Case& c : cases) {
        // The first argument labels a failing case in the test output.
        SCOPED_TRACE(c.args.front());
        const CommandLineOptions o = CommandLineOptions::parse(c.args);
        EXPECT_EQ(o.hostType, c.hostType);
        EXPECT_EQ(o.hostOptions, c.hostOptions);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.port, c.port);
        EXPECT_EQ(o.loginName, c.name);
        EXPECT_EQ(o.loginPassword, c.password);
        EXPECT_EQ(o.engine, c.engine);
        EXPECT_EQ(o.subEngine, c.subEngine);
        EXPECT_EQ(o.files, c.files);
    }
}

// redacted keeps the login name and replaces everything after its first colon with ***, whichever
// spelling of the switch is used. A password that itself holds a colon, like x:y, is therefore
// hidden whole. Other switches with colons, such as the engine, pass through unchanged.
TEST(CommandLine, PasswordsNeverReachTheLog) {
    const std::vector<std::string> args{"-Name=anna:s3cret", "--name=bob:x:y", "-Engine=a:b"};
    const auto shown = CommandLineOptions::redacted(args);
    for (const std::string& s : shown) {
        EXPECT_EQ(s.find("s3cret"), std::string::npos);
        EXPECT_EQ(s.find("x:y"), std::string::npos);
    }
    EXPECT_EQ(shown[0], "-Name=anna:***");
    EXPECT_EQ(shown[2], "-Engine=a:b");
    // A switch that parse does not know is kept as written in unknownSwitches rather than silently
    // dropped.
    EXPECT_EQ(CommandLineOptions::parse({"-Frobnicate"}).unknownSwitches,
              std::vector<std::string>{"-Frobnicate"});
}

}  // namespace
}  // namespace zw::shell
