// Every program explains itself: --help, -h and --version answer with status 0, a
// wrong option gets the usage on standard error and status 2 (and no window), each
// has a manual page groff reads without a warning, and cmake --install gives
// programs that run from bin/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "zw/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program in the suite and the arguments that must give it a usage error.
struct Row {
    const char* program;
    std::vector<std::string> wrong;  // a wrong option where the program takes options
};

// Every staged executable must appear here. Each `wrong` list puts the bad option where the
// program parses options, for example after "find games.tdb" for zwdb.
const Row kPrograms[] = {
    {"zwpgn", {"check", "--no-such-option", "games.pgn"}},
    {"zwdb", {"find", "games.tdb", "--no-such-option", "x"}},
    {"zwbook", {"moves", "--no-such-option", "book.bk", "--", "startpos"}},
    {"transfol", {"-x", "games.pgn"}},
    {"folprune", {"--analyse", "book.bk", "--no-such-option"}},
    {"zwprobe", {"--no-such-option", "exe:/bin/true"}},
    {"zwperft", {"8/8/8/8/8/8/8/K1k5 w - - 0 1", "1", "--no-such-option"}},
    {"tavlux96", {"--no-such-option", "game.pgn"}},
    {"tnx", {"--engine", "cmd=/bin/true", "--no-such-option"}},
    {"zwanalyse", {"--epd", "suite.epd", "--no-such-option"}},
};

// A status of -1 remains when the program could not be started, was killed at the deadline, or did
// not exit within the final wait.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class ProgramDocs : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own directory, named after the test and emptied first, so files from
        // an earlier run never show up.
        home_ = fs::path(ZW_TEST_BIN_DIR) / "program_docs" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home_);
        fs::create_directories(home_);
    }

    // Runs with a private home, registry and data folders, and no display.
    Outcome run(const fs::path& program, const std::vector<std::string>& args) const {
        zw::ProcessOptions o;
        // Output and error are read separately, because the checks want usage text on stderr and
        // nothing on stdout.
        o.separateError = true;
        o.workingDirectory = home_.string();
        const std::string h = home_.string();
        // Home, registry, configuration, data and documents all point into the test directory, and
        // Qt is set to offscreen so no window opens.
        o.environment = {{"HOME", h},
                         {"ZW_REGISTRY_DIR", h + "/config"},
                         {"XDG_CONFIG_HOME", h + "/config"},
                         {"XDG_DATA_HOME", h + "/data"},
                         {"XDG_DOCUMENTS_DIR", h + "/documents"},
                         {"QT_QPA_PLATFORM", "offscreen"}};
        Outcome r;
        zw::Process p;
        if (p.start(program.string(), args, o) != zw::S_OK) {
            ADD_FAILURE() << "cannot start " << program;
            return r;
        }
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        using Channel = zw::Process::Channel;
        // Both channels are drained until each reaches its end; after 120 s the program is killed
        // and status stays -1.
        while (!p.atEnd(Channel::Output) || !p.atEnd(Channel::Error)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << program << " still runs after two minutes";
                p.kill();
                return r;
            }
            // Waits up to 50 ms on output only; the error channel is still read on every round.
            p.waitReadable(50ms, Channel::Output);
            p.read(r.out, Channel::Output);
            p.read(r.err, Channel::Error);
        }
        // The exit code is taken only if the process ends within 60 s after its output closes.
        if (p.waitFor(60s) == zw::S_OK) r.status = p.exitCode();
        return r;
    }

    fs::path home_;
};

// Joins the arguments with a leading space before each one for failure messages: {"a", "b"} gives
// " a b".
std::string shown(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += " " + a;
    return s;
}

TEST_F(ProgramDocs, HelpVersionAndWrongOptions) {
    for (const Row& row : kPrograms) {
        SCOPED_TRACE(row.program);
        const fs::path program = fs::path(ZW_STAGE_DIR) / row.program;
        ASSERT_TRUE(fs::exists(program)) << program << " was not built";
        const std::string usage = std::string("usage: ") + row.program;

        // Both help forms must exit 0, start stdout with "usage: NAME" and write nothing to
        // stderr.
        for (const char* help : {"--help", "-h"}) {
            const Outcome r = run(program, {help});
            EXPECT_EQ(r.status, 0) << help << "\n" << r.err;
            EXPECT_TRUE(r.out.starts_with(usage)) << help << "\n" << r.out;
            EXPECT_EQ(r.err, "") << help;
        }
        const Outcome v = run(program, {"--version"});
        EXPECT_EQ(v.status, 0) << v.err;
        // The version line must match exactly: the name, " (Zugwerk) ", ZW_VERSION and a newline.
        EXPECT_EQ(v.out, std::string(row.program) + " (Zugwerk) " ZW_VERSION "\n");

        // A bare unknown option is tried first, then the row's option placed after a command; each
        // must exit 2 with the usage on stderr only.
        for (const auto& args : {std::vector<std::string>{"--no-such-option"}, row.wrong}) {
            const Outcome r = run(program, args);
            EXPECT_EQ(r.status, 2) << shown(args) << "\n" << r.out << r.err;
            EXPECT_NE(r.err.find(usage), std::string::npos) << shown(args) << "\n" << r.err;
            EXPECT_EQ(r.out, "") << shown(args);
        }
    }
}

// A program added to the suite needs its row above and its manual page.
TEST_F(ProgramDocs, EveryStagedProgramIsDocumented) {
    std::set<std::string> known;
    for (const Row& row : kPrograms) known.insert(row.program);
    for (const auto& e : fs::directory_iterator(ZW_STAGE_DIR)) {
        const auto name = e.path().filename().string();
        // Skips non-regular files, shared libraries and files without the owner-execute bit; every
        // other file must have a row.
        if (!e.is_regular_file() || name.ends_with(".so") ||
            (e.status().permissions() & fs::perms::owner_exec) == fs::perms::none)
            continue;
        EXPECT_TRUE(known.contains(name)) << name << " has no row in " << __FILE__;
    }
}

TEST_F(ProgramDocs, ManualPagesReadWithoutWarnings) {
    // Each page must exist whether or not groff is there; without groff the rendering checks are
    // skipped, and the skip is reported only after every page has been checked.
    const bool haveGroff = fs::exists("/usr/bin/groff");
    for (const Row& row : kPrograms) {
        SCOPED_TRACE(row.program);
        const fs::path page = fs::path(ZW_MAN_DIR) / (std::string(row.program) + ".1");
        ASSERT_TRUE(fs::exists(page)) << page;
        if (!haveGroff) continue;
        // Rendered to text, so the NAME line and the version show as a reader sees them.
        Outcome r = run("/usr/bin/groff", {"-man", "-ww", "-Tutf8", "-P-cbou", page.string()});
        // Runs of spaces collapse to one, so "a   b" becomes "a b"; the "NAME - " search then
        // works however the page was justified.
        std::erase_if(r.out, [prev = ' '](char c) mutable {
            const bool repeat = c == ' ' && prev == ' ';
            prev = c;
            return repeat;
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << "groff warns about " << page;
        EXPECT_NE(r.out.find(std::string(row.program) + " - "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Zugwerk " ZW_VERSION), std::string::npos) << r.out;
        // Any '@' left in the rendered text is taken as an unreplaced placeholder.
        EXPECT_EQ(r.out.find('@'), std::string::npos) << "a placeholder is left in " << page;
    }
    if (!haveGroff) GTEST_SKIP() << "groff is not installed (package groff-base)";
}

TEST_F(ProgramDocs, InstallGivesProgramsThatRunFromBin) {
    // Installs into a prefix under the test's home, then checks that each program answers
    // --version from prefix/bin and that its manual page was installed.
    const fs::path prefix = home_ / "prefix";
    const Outcome install =
        run(ZW_CMAKE_COMMAND, {"--install", ZW_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const Row& row : kPrograms) {
        SCOPED_TRACE(row.program);
        const fs::path program = prefix / "bin" / row.program;
        const Outcome v = run(program, {"--version"});
        EXPECT_EQ(v.status, 0) << v.err;
        EXPECT_TRUE(v.out.starts_with(row.program)) << v.out;
        EXPECT_TRUE(fs::exists(prefix / "share/man/man1" / (std::string(row.program) + ".1")));
        // Libraries beside the installed program, never those of the build.
        const Outcome libs = run("/usr/bin/ldd", {fs::canonical(program).string()});
        EXPECT_EQ(libs.out.find(ZW_STAGE_DIR "/"), std::string::npos) << libs.out;
        EXPECT_EQ(libs.out.find("not found"), std::string::npos) << libs.out;
    }
    // The prefix holds a copy of every installed program, so it is removed once the test finishes.
    fs::remove_all(prefix);  // a copy of the whole program folder
}

}  // namespace
