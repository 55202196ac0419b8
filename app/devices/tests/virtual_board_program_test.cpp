// The program as a user runs it with the virtual board: tavlux96 loads the
// shipped plug-in, a Python client plays on the board, Stockfish answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

#include "frame_fixture.h"
#include "zw/settings/settings_root.h"

namespace zw::devices {
namespace {

const char* const kClient = ZW_SOURCE_DIR "/app/devices/plugins/virtual_board_client.py";

class VirtualBoardProgram : public frame::testing::FrameTest {
  protected:
    void TearDown() override {
        for (QProcess* p : {&program_, &client_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        std::filesystem::remove(socket_);
    }
    bool waitFor(const QString& line) {
        QElapsedTimer timer;
        timer.start();
        while (!log_.contains(line)) {
            if (timer.elapsed() > 120000 || program_.state() == QProcess::NotRunning) break;
            program_.waitForReadyRead(200);
            log_ += QString::fromUtf8(program_.readAllStandardError());
        }
        return log_.contains(line);
    }

    QProcess program_, client_;
    QString log_;
    std::filesystem::path socket_;
};

TEST_F(VirtualBoardProgram, AScriptPlaysOnTheBoardAndTheEngineAnswers) {
    if (!std::filesystem::exists("/usr/games/stockfish")) GTEST_SKIP() << "no Stockfish";
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const SettingsRoot root(currentUser(), "Velmora", "Zugwerk 6.0");
    ASSERT_EQ(root.writeString("Settings", "LoadDevices", "virtualboard.so"), S_OK);
    // The test folder is too deep for a socket's path.
    socket_ = std::filesystem::temp_directory_path() /
              ("zw-board-program-" + std::to_string(getpid()) + ".sock");
    QProcessEnvironment env = childEnvironment();
    env.insert("ZW_VIRTUAL_BOARD", QString::fromStdString(socket_.string()));
    program_.setProcessEnvironment(env);
    program_.start(QString(ZW_STAGE_DIR "/tavlux96"), {});
    ASSERT_TRUE(program_.waitForStarted(30000));
    ASSERT_TRUE(waitFor("trace: devices loaded 1")) << log_.toStdString();
    ASSERT_TRUE(waitFor("trace: engine loaded")) << log_.toStdString();

    // A move as text, then a knight moved on the board's squares.
    client_.setProcessEnvironment(env);
    client_.start("/usr/bin/python3",
                  {kClient, QString::fromStdString(socket_.string()), "e2e4", "board:g1-f3"});
    ASSERT_TRUE(client_.waitForFinished(600000));
    const std::string out = client_.readAllStandardOutput().toStdString();
    const std::string err = client_.readAllStandardError().toStdString();
    ASSERT_EQ(client_.exitCode(), 0) << out << err << log_.toStdString();
    EXPECT_NE(out.find("played e2e4\nengine "), std::string::npos) << out;
    EXPECT_NE(out.find("played g1-f3\nengine "), std::string::npos) << out;
    // The engine's answers are Black's moves: the position after each has White to move.
    EXPECT_NE(out.find(" w KQ"), std::string::npos) << out;

    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    ASSERT_TRUE(program_.waitForFinished(60000));
    EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
}  // namespace zw::devices
