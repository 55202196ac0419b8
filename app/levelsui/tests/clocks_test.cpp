// The clocks dialog against a scripted engine host, and the screenshot program.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "ui_fixture.h"
#include "zw/levelsui/clocks_dialog.h"

namespace zw::levels {
namespace {

using testing::UiTest;
namespace fs = std::filesystem;

struct FakeHost {
    CLOCKS clocks{CLOCKS_BOTH_VALID, {}, 125400, 59999};
    bool down = true, accept = true;
    std::vector<CLOCKS> sets;
    ClockSource source() {
        return {[this] { return clocks; }, [this] { return down; },
                [this](const CLOCKS& c) {
                    sets.push_back(c);
                    return accept;
                }};
    }
};

TEST_F(UiTest, ClocksDialogShowsAndSetsBothClocks) {
    FakeHost host;
    ClocksDialog dlg(host.source());
    dlg.prompts = recording();
    EXPECT_EQ(dlg.findChild<QLabel*>("heading")->text(), "Time remaining");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("white")->text(), "00:02:05");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("black")->text(), "00:00:59");
    host.clocks.wtime = 124000;
    dlg.refresh();
    EXPECT_EQ(dlg.findChild<QLabel*>("whiteRunning")->text(), " 00:02:04");

    dlg.findChild<QLineEdit*>("white")->setText("90");
    dlg.accept();
    EXPECT_EQ(messages, QStringList{"Invalid format !"});
    EXPECT_TRUE(host.sets.empty());

    dlg.findChild<QLineEdit*>("white")->setText("1:30");
    dlg.findChild<QLineEdit*>("black")->setText("-0:05");
    host.accept = false;
    dlg.accept();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    host.accept = true;
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(host.sets.size(), 2u);
    EXPECT_EQ(host.sets.back().Command, 3);
    EXPECT_EQ(host.sets.back().wtime, 90000);
    EXPECT_EQ(host.sets.back().btime, -5000);

    host.down = false;
    ClocksDialog used(host.source());
    EXPECT_EQ(used.findChild<QLabel*>("heading")->text(), "Time played");
}

TEST_F(UiTest, ScreenshotProgramWritesEveryPicture) {
    const fs::path out = home_ / "shots";
    const std::string cmd = "QT_QPA_PLATFORM=offscreen '" + std::string(ZW_STAGE_DIR) +
                            "/zwlevels_screenshots' '" + out.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* f : {"level-dialog.png", "level-wizard-kind.png", "level-wizard-values.png",
                          "clock-digital.png", "clock-analog.png"})
        EXPECT_GT(fs::file_size(out / f), 1000u) << f;
}

}  // namespace
}  // namespace zw::levels
