// The program as a user starts it: a process with a private home.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

#include "frame_fixture.h"
#include "zw/settings/settings_root.h"
#include "zw/shell/recent_list.h"

namespace zw::frame {
namespace {

// Runs the program as a child process with the fixture's environment and collects its stderr in
// log_; each test calls start, then waitFor for trace lines, then terminate, and TearDown kills a
// child that is still running.
class Startup : public testing::FrameTest {
  protected:
    // The default program is the staged tavlux96; `args` are passed through unchanged.
    void start(const std::filesystem::path& program = std::filesystem::path(ZW_STAGE_DIR) /
                                                      "tavlux96",
               const QStringList& args = {}) {
        // Set before start, because QProcess takes the environment when the process is started.
        process_.setProcessEnvironment(childEnvironment());
        process_.start(QString::fromStdString(program.string()), args);
        ASSERT_TRUE(process_.waitForStarted(30000));
    }
    // Reads stderr until `line` appeared; the machine may be loaded, so the bound is wide.
    bool waitFor(const QString& line) {
        QElapsedTimer timer;
        timer.start();
        // log_ only grows, so a line printed before one that was already awaited is found at once.
        while (!log_.contains(line)) {
            // After 60 s or once the child has exited, stderr is read one last time, so a line
            // written just before exit still counts.
            if (timer.elapsed() > 60000 || process_.state() == QProcess::NotRunning) {
                log_ += QString::fromUtf8(process_.readAllStandardError());
                return log_.contains(line);
            }
            // Returns as soon as data arrives or after 200 ms, so the timeout and the process
            // state are checked often.
            process_.waitForReadyRead(200);
            log_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return true;
    }
    void terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        ASSERT_TRUE(process_.waitForFinished(60000)) << log_.toStdString();
        // Reads what was written between the last waitFor and the exit, so checks on the final
        // lines see them.
        log_ += QString::fromUtf8(process_.readAllStandardError());
    }
    void TearDown() override {
        // A failed assertion can leave the child running, so it is killed and reaped before the
        // next test.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Reused for a second start within a test, after the first run has ended.
    QProcess process_;
    // Cleared by a test that runs the program twice, so the first run's lines cannot satisfy the
    // second.
    QString log_;
};

// Expects the four trace lines in any order, since log_ keeps everything read so far; then both
// module libraries in the classes registry file; then, after SIGTERM, a normal exit with code 0,
// the saved-settings line, the layout file and the user keys "General" and "OneTimeSetupDone".
TEST_F(Startup, ReachesTheEventLoopAndSavesOnSigterm) {
    start();
    ASSERT_TRUE(waitFor("trace: modules registered")) << log_.toStdString();
    ASSERT_TRUE(waitFor("trace: game window shown")) << log_.toStdString();
    ASSERT_TRUE(waitFor("trace: event loop")) << log_.toStdString();
    ASSERT_TRUE(waitFor("trace: engine loaded")) << log_.toStdString();
    // modules.ini's servers are registered under the classes root.
    const std::string classes = read(root_ / "registry" / "Velmora" / "classes.reg");
    EXPECT_NE(classes.find("libpartitur.so"), std::string::npos);
    EXPECT_NE(classes.find("librelayon.so"), std::string::npos);

    terminate();
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_TRUE(log_.contains("trace: settings saved")) << log_.toStdString();
    EXPECT_TRUE(std::filesystem::exists(curLayout()));
    const std::string user = read(root_ / "registry" / "Velmora" / "Zugwerk 6.0" / "registry.reg");
    EXPECT_NE(user.find("General"), std::string::npos);
    EXPECT_NE(user.find("OneTimeSetupDone"), std::string::npos);
}

TEST_F(Startup, SigtermKeepsTheChoiceNotToSave) {
    const SettingsRoot root(currentUser(), "Velmora", "Zugwerk 6.0");
    // Written before start so the program reads it at startup; the test treats this value as the
    // choice not to save.
    ASSERT_EQ(shell::writeSettingNumber(root, "Settings", "SaveSettings", 2), S_OK);
    start();
    ASSERT_TRUE(waitFor("trace: event loop")) << log_.toStdString();
    terminate();
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_FALSE(log_.contains("trace: settings saved"));
    // Neither the saved-settings line nor the layout file may appear.
    EXPECT_FALSE(std::filesystem::exists(curLayout()));
}

TEST_F(Startup, ABrokenModuleEndsTheStartWithItsLine) {
    const auto prog = root_ / "prog";
    std::filesystem::create_directories(prog);
    // A private copy, so the modules.ini beside it is read instead of the staged one.
    std::filesystem::copy_file(std::filesystem::path(ZW_STAGE_DIR) / "tavlux96", prog / "tavlux96");
    // The libraries it links (the game databases) are found beside it.
    if (const auto lib = std::filesystem::path(ZW_STAGE_DIR) / "libtavxbase.so";
        std::filesystem::exists(lib))
        std::filesystem::create_symlink(lib, prog / "libtavxbase.so");
    // One module entry whose library does not exist.
    std::ofstream(prog / "modules.ini") << "; test\n[Modules]\nBroken|libnope.so\n";
    start(prog / "tavlux96");
    // The program ends by itself here, so the test waits for the exit rather than for a trace
    // line.
    ASSERT_TRUE(process_.waitForFinished(60000));
    log_ += QString::fromUtf8(process_.readAllStandardError());
    EXPECT_EQ(process_.exitCode(), 1);
    EXPECT_TRUE(log_.contains("Fatal error loading module [Broken|libnope.so]"))
        << log_.toStdString();
    EXPECT_FALSE(log_.contains("trace: game window shown"));
}

TEST_F(Startup, OpensTheGameFileNamedOnTheCommandLine) {
    const auto pgn = root_ / "game.pgn";
    // A minimal game with one move pair and an open result.
    std::ofstream(pgn) << "\xEF\xBB\xBF[Event \"Test\"]\n[Result \"*\"]\n\n1. e4 e5 *\n";
    start(std::filesystem::path(ZW_STAGE_DIR) / "tavlux96", {QString::fromStdString(pgn.string())});
    ASSERT_TRUE(waitFor("trace: file opened")) << log_.toStdString();
    // Ends the first run so process_ can start again.
    terminate();

    // A file that is no game is reported, and the program still runs.
    const auto bad = root_ / "notes.pgn";
    std::ofstream(bad) << "just some words\n";
    // Otherwise the first run's lines would still be in log_.
    log_.clear();
    start(std::filesystem::path(ZW_STAGE_DIR) / "tavlux96", {QString::fromStdString(bad.string())});
    ASSERT_TRUE(waitFor("holds no game")) << log_.toStdString();
    ASSERT_TRUE(waitFor("trace: event loop")) << log_.toStdString();
    terminate();
    EXPECT_EQ(process_.exitCode(), 0);
}

TEST_F(Startup, PasswordsOnTheCommandLineAreNotLogged) {
    // Both a known and an unknown option carry text after the colon, and that text must not reach
    // stderr.
    start(std::filesystem::path(ZW_STAGE_DIR) / "tavlux96",
          {"-Name=anna:geheim", "-Bogus=anna:geheim2"});
    ASSERT_TRUE(waitFor("trace: event loop")) << log_.toStdString();
    terminate();
    EXPECT_FALSE(log_.contains("geheim")) << log_.toStdString();
    // The login-dialog line is still logged without the secret.
    EXPECT_TRUE(log_.contains("login dialog"));
}

}  // namespace
}  // namespace zw::frame
