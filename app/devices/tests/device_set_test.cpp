// The device set over a real controller, with the shipped virtual-board
// plug-in loaded in process and driven through its socket as a script would.
#include "zw/devices/device_set.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "controller_fixture.h"
#include "zw/device_plugin.h"

namespace zw::devices {
namespace {

const std::filesystem::path kPlugin =
    std::filesystem::path(ZW_STAGE_DIR) / "devices" / "virtualboard.so";

class DeviceSetTest : public test::ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        if (!std::filesystem::exists(kPlugin)) GTEST_SKIP() << kPlugin << " is not built";
        folder_ = home_->dir() / "devices";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(kPlugin, folder_ / "virtualboard.so");
        // A socket's path has room for about 100 bytes: the test folder is too deep.
        socket_ = std::filesystem::temp_directory_path() /
                  ("zw-board-test-" + std::to_string(getpid()) + ".sock");
        setenv("ZW_VIRTUAL_BOARD", socket_.c_str(), 1);
        ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
        DeviceSet::Hooks hooks;
        hooks.setupMode = [this] { return setup_; };
        hooks.showText = [this](const std::string& t) { texts_.push_back(t); };
        hooks.eventSound = [this](int n) { sounds_.push_back(n); };
        hooks.error = [this](const std::string& t) { errors_.push_back(t); };
        set_ = std::make_unique<DeviceSet>(*ctl_, hooks);
    }
    void TearDown() override {
        if (client_ >= 0) ::close(client_);
        set_.reset();
        unsetenv("ZW_VIRTUAL_BOARD");
        ControllerTest::TearDown();
    }

    void connectClient() {
        client_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
        ASSERT_EQ(::connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(line(), "hello virtual board");
        // The board tells its capabilities once a driver is there.
        ASSERT_TRUE(settleUntil([&] { return set_->capabilities(0) != 0; }));
    }
    void say(const std::string& text) {
        const std::string l = text + "\n";
        ASSERT_EQ(::write(client_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    // The next line from the board; the event loop runs meanwhile.
    std::string line() {
        settleUntil([&] {
            pollfd p{client_, POLLIN, 0};
            while (buffer_.find('\n') == std::string::npos && ::poll(&p, 1, 0) > 0) {
                char b[512];
                const ssize_t n = ::read(client_, b, sizeof b);
                if (n <= 0) return true;
                buffer_.append(b, static_cast<std::size_t>(n));
            }
            return buffer_.find('\n') != std::string::npos;
        });
        const auto nl = buffer_.find('\n');
        if (nl == std::string::npos) return "<nothing>";
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
    }
    std::string lineStarting(const std::string& prefix) {
        for (int i = 0; i < 20; ++i) {
            std::string l = line();
            if (l.rfind(prefix, 0) == 0 || l == "<nothing>") return l;
        }
        return "<nothing>";
    }

    std::filesystem::path folder_, socket_;
    std::unique_ptr<DeviceSet> set_;
    bool setup_ = false;
    std::vector<std::string> texts_, errors_;
    std::vector<int> sounds_;
    int client_ = -1;
    std::string buffer_;
};

TEST_F(DeviceSetTest, LoadsFromTheDevicesFoldersOnlyAndReportsEveryFailure) {
    std::ofstream(folder_ / "broken.so") << "not a library";
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libz.so.1", folder_ / "plain.so");
    const std::size_t n =
        set_->load({folder_},
                   "virtualboard.so; ../devices/virtualboard.so;missing.so;broken.so;plain.so;"
                   "virtualboard.so");
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(errors_.size(), 5u);
    EXPECT_NE(errors_[0].find("not a file name"), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[1].find("missing.so (not in the devices folder)"), std::string::npos);
    EXPECT_NE(errors_[2].find("broken.so"), std::string::npos);
    EXPECT_NE(errors_[3].find("plain.so (no SendDeviceMessage)"), std::string::npos);
    // A device that refuses to open (one board per library) is named as it names itself.
    EXPECT_EQ(errors_[4].rfind("Error loading device: Virtual board", 0), 0u) << errors_[4];
    EXPECT_EQ(set_->name(0), "Virtual board (" + socket_.string() + ")");
    EXPECT_FALSE(set_->showSettings(0, nullptr));

    // The devices page lists only libraries with the entry point, by their own names.
    const auto listed = DeviceSet::available({folder_});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].file, "virtualboard.so");
    EXPECT_EQ(listed[0].name.rfind("Virtual board", 0), 0u);
}

TEST_F(DeviceSetTest, BoardsAndMovesFromTheDevicePlayAndTheGameIsTold) {
    ASSERT_EQ(set_->load({folder_}, "virtualboard.so"), 1u);
    ctl_->setDevices(set_.get());
    connectClient();

    // A pawn moved on the board is played; the board hears of it.
    say("board rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_EQ(lineStarting("move"), "move e2-e4");
    EXPECT_EQ(lineStarting("position"),
              "position e2-e4 rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(index(), 0);
    // A move as text, then the same once more: refused, with the other sound.
    say("move e7e5");
    EXPECT_EQ(lineStarting("move"), "move e7e5");
    say("move e7e5");
    ASSERT_TRUE(settleUntil([&] { return sounds_.size() >= 3; }));
    EXPECT_EQ(sounds_, (std::vector<int>{6, 6, 0}));
    EXPECT_EQ(index(), 1);
    // The board agreeing with the game, then three pieces lifted: nothing is played.
    say("board rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR");
    ASSERT_TRUE(settleUntil([&] { return view_.saw(VIEW_DEVICE_AGREES); }));
    say("board rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPP3PP/RNBQKBNR");
    say("text Flag <b>fell</b>");
    ASSERT_TRUE(settleUntil([&] { return !texts_.empty(); }));
    EXPECT_EQ(texts_[0], "Flag <b>fell</b>");
    EXPECT_EQ(index(), 1);

    ctl_->endGame(RESULT_WHITE);
    EXPECT_EQ(lineStarting("result"), "result 1");
    const std::string pgn = lineStarting("pgn");
    EXPECT_NE(pgn.find("1. e4 e5"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("\\n"), std::string::npos);  // one line, newlines escaped

    say("newgame");
    EXPECT_EQ(lineStarting("newgame"), "newgame");
    EXPECT_EQ(lineStarting("header").rfind("header [Event \"", 0), 0u);
    EXPECT_EQ(index(), -1);

    // While a position is set up, a board goes to the views as it stands.
    setup_ = true;
    say("board 4k3/8/8/8/8/8/8/4K2R");
    ASSERT_TRUE(settleUntil([&] { return view_.saw(VIEW_DEVICE_BOARD); }));
    EXPECT_EQ(index(), -1);
}

TEST_F(DeviceSetTest, ClockTimesSetOnlyWhatDiffersByMoreThanASecondAndAHalf) {
    ASSERT_EQ(set_->load({folder_}, "virtualboard.so"), 1u);
    connectClient();
    engine_->clocks.wtime = 300000;
    engine_->clocks.btime = 300000;
    engine_->calls.clear();
    say("clocks 301000 240000");  // White within the margin: only Black is set
    ASSERT_TRUE(settleUntil([&] { return !engine_->callsStartingWith("put_CLOCKS").empty(); }));
    EXPECT_EQ(engine_->callsStartingWith("put_CLOCKS")[0], "put_CLOCKS 2 300000 240000");
    EXPECT_TRUE(view_.saw(VIEW_CLOCKS));
    say("clocks 100 -");
    ASSERT_TRUE(settleUntil([&] { return engine_->callsStartingWith("put_CLOCKS").size() >= 2; }));
    EXPECT_EQ(engine_->callsStartingWith("put_CLOCKS")[1], "put_CLOCKS 1 100 300000");
}

TEST_F(DeviceSetTest, SidesCodes) {
    struct Case {
        int white, black;
        bool setup;
        int code;
    };
    const Case cases[] = {
        {MODE_PLAYER, MODE_PLAYER, false, ZWDEV_SIDES_BOTH_HUMAN},
        {MODE_PLAYER, MODE_COMPUTER, false, ZWDEV_SIDES_WHITE_HUMAN},
        {MODE_REMOTE, MODE_PLAYER, false, ZWDEV_SIDES_BLACK_HUMAN},
        {MODE_COMPUTER, MODE_COMPUTER, false, ZWDEV_SIDES_NO_HUMAN},
        {MODE_PLAYER, MODE_PLAYER, true, ZWDEV_SIDES_SETUP},
    };
    for (const Case& c : cases) {
        setup_ = c.setup;
        EXPECT_EQ(set_->sidesCode(c.white, c.black), c.code) << c.white << c.black << c.setup;
    }
}

}  // namespace
}  // namespace zw::devices
