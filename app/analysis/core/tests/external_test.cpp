// The outside analysis program: its files in a private folder, its arguments
// passed as words without a shell, and a program that cannot start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "zw/analysis/external_analysis.h"
#include "zw/analysis/external_settings.h"

namespace zw::analysis {
namespace {

// Creates a QCoreApplication only if none exists. argc and argv are static because
// QCoreApplication keeps referring to them for as long as it lives.
void ensureApp() {
    static int argc = 1;
    static char name[] = "external_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Processes events in 50 ms slices until done is set or 30 s have passed. It returns the flag, so
// a timeout reads as false.
bool waitFor(const bool& done) {
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done;
}

TEST(ExternalAnalysis, ArgumentsAreWordsWithTheirPlaceholders) {
    // Worked example: the arguments are split at spaces. %1 becomes the PGN path, %2 the answer
    // path and %3 the seconds, 7, even inside -t%3. The $(touch;x) word and a lone 100% pass
    // through unchanged.
    ExternalProgram p{"/x", "%1 4 %2 %3 -t%3 $(touch;x) 100%", 7};
    EXPECT_EQ(externalArguments(p, "/d/test.pgn", "/d/test.ana"),
              (std::vector<std::string>{"/d/test.pgn", "4", "/d/test.ana", "7", "-t7", "$(touch;x)",
                                        "100%"}));
}

TEST(ExternalAnalysis, GameInAnswerOutThroughAPrivateFolder) {
    ensureApp();
    const std::string script =
        std::string(ZW_SOURCE_DIR) + "/app/analysis/core/tests/fake_external.py";
    const auto marker = std::filesystem::path(ZW_TEST_BIN_DIR) / "external-marker";
    std::filesystem::remove(marker);
    ExternalAnalysis job(ExternalProgram{
        "/usr/bin/python3", script + " %1 3 %2 $(touch${IFS}" + marker.string() + ")"});
    bool done = false, ok = false;
    QObject::connect(&job, &ExternalAnalysis::finished, [&](bool r) {
        done = true;
        ok = r;
    });
    ASSERT_TRUE(job.start("[Event \"x y\"]\n\n1. e4 *\n")) << job.error();
    ASSERT_TRUE(waitFor(done));
    EXPECT_TRUE(ok) << job.error();
    // The answer's first line is the game's Event tag, with the space inside the quoted value
    // still intact.
    EXPECT_EQ(job.answer().substr(0, job.answer().find('\n')), "[Event \"x y\"]");
    EXPECT_NE(job.answer().find("$(touch${IFS}"), std::string::npos) << job.answer();
    EXPECT_FALSE(std::filesystem::exists(marker));  // no shell ever saw the words
}

TEST(ExternalAnalysis, StoredChoiceRunsOnThePositionWithItsSecondsAndOutput) {
    ensureApp();
    const std::string script =
        std::string(ZW_SOURCE_DIR) + "/app/analysis/core/tests/fake_external.py";
    struct Case {
        bool show;
        const char* printed;
    };
    // show decides whether the program's printed output is kept: with it the script's first line
    // is captured, without it the output is empty.
    for (const Case c : {Case{true, "fake external: answered"}, Case{false, ""}}) {
        std::string error;
        const ExternalProgram p = externalProgramFor(
            ExternalEntry{"/usr/bin/python3", script + " %1 3 %2", script + " %1 4 %2 %3", c.show},
            ExternalChoice{1, 2, 5, 1}, &error);
        ASSERT_EQ(error, "");
        ExternalAnalysis job(p);
        bool done = false, ok = false;
        QObject::connect(&job, &ExternalAnalysis::finished, [&](bool r) {
            done = true;
            ok = r;
        });
        ASSERT_TRUE(job.start(positionPgn("8/8/8/8/8/8/k7/K7 w - - 0 1"))) << job.error();
        ASSERT_TRUE(waitFor(done));
        ASSERT_TRUE(ok) << job.error();
        // positionPgn wraps the FEN in a game whose first tag is Event "Position".
        EXPECT_EQ(job.answer().substr(0, job.answer().find('\n')), "[Event \"Position\"]");
        EXPECT_NE(job.answer().find("4|"), std::string::npos) << job.answer();
        EXPECT_NE(job.answer().find("test.ana|5"), std::string::npos) << job.answer();
        EXPECT_EQ(job.output().substr(0, job.output().find('\n')), c.printed);
    }
}

TEST(ExternalAnalysis, ProgramsThatFailAreReported) {
    ensureApp();
    ExternalAnalysis missing(ExternalProgram{"/no/such/program"});
    int told = 0;
    QObject::connect(&missing, &ExternalAnalysis::finished, [&](bool) { ++told; });
    // The failure is reported synchronously by start() with kCannotStartText. The event pass
    // afterwards shows that no delayed finished signal follows.
    EXPECT_FALSE(missing.start("*"));
    EXPECT_EQ(missing.error(), kCannotStartText);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);  // the failed start is answered once, by start()

    // /bin/true exits successfully but writes no answer. The run therefore finishes with false and
    // an error mentioning "no answer".
    ExternalAnalysis silent(ExternalProgram{"/bin/true"});
    bool done = false, ok = true;
    QObject::connect(&silent, &ExternalAnalysis::finished, [&](bool r) {
        done = true;
        ok = r;
    });
    ASSERT_TRUE(silent.start("*"));
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(ok);
    EXPECT_NE(silent.error().find("no answer"), std::string::npos);
}

}  // namespace
}  // namespace zw::analysis
