// The clocks dialog against a scripted engine host, and the screenshot program.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "ui_fixture.h"
#include "zw/levelsui/clock_view.h"
#include "zw/levelsui/clocks_dialog.h"

namespace zw::levels {
namespace {

using testing::UiTest;
namespace fs = std::filesystem;

// A ClockSource whose reads and writes go to fields the test controls. Every set is recorded in
// sets and answered with accept. The 125400 and 59999 ms clocks show as "00:02:05" and "00:00:59",
// with fractions of a second dropped.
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
    // After refresh the running label follows the host's new 124000 ms, which shows as " 00:02:04"
    // with a leading space.
    EXPECT_EQ(dlg.findChild<QLabel*>("whiteRunning")->text(), " 00:02:04");

    // "90" is refused with "Invalid format !" and nothing reaches the host.
    dlg.findChild<QLineEdit*>("white")->setText("90");
    dlg.accept();
    EXPECT_EQ(messages, QStringList{"Invalid format !"});
    EXPECT_TRUE(host.sets.empty());

    dlg.findChild<QLineEdit*>("white")->setText("1:30");
    dlg.findChild<QLineEdit*>("black")->setText("-0:05");
    // The host refuses this set: it is still recorded, a second message appears and the dialog
    // stays unaccepted.
    host.accept = false;
    dlg.accept();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    host.accept = true;
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Two sets: the refused one and the accepted one. The negative "-0:05" arrives as -5000 ms.
    ASSERT_EQ(host.sets.size(), 2u);
    EXPECT_EQ(host.sets.back().Command, 3);
    EXPECT_EQ(host.sets.back().wtime, 90000);
    EXPECT_EQ(host.sets.back().btime, -5000);

    // When the clocks are not counting down the heading reads "Time played".
    host.down = false;
    ClocksDialog used(host.source());
    EXPECT_EQ(used.findChild<QLabel*>("heading")->text(), "Time played");
}

TEST_F(UiTest, ClockChoiceFollowsTheDescriptionFiles) {
    const fs::path faces = home_ / "clocks";
    fs::create_directories(faces);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString((faces / "wood.png").string())));
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(faces / name) << text;
        return faces / name;
    };
    const fs::path wood = write("wood.clk", "; oak\n[Clock description]\nClockBMP=wood.png\n");
    const fs::path lcd = write("lcd.clk", "[Clock description]\nClockBMP=wood.png\nMode=1\n");
    const fs::path lost = write("lost.clk", "[Clock description]\nClockBMP=missing.png\n");
    write("notes.txt", "not a clock\n");

    ClockView view;
    // An empty description with the analog flag picks one of the two built-in faces. A .clk file
    // shows analog unless it has Mode=1. A missing bitmap or a file that is not a clock
    // description fails with error text and leaves the view digital.
    const struct {
        ClockChoice choice;
        bool ok, analog;
    } cases[] = {
        {{{}, false}, true, false},    {{{}, true}, true, true},
        {{wood, false}, true, true},   {{lcd, false}, true, false},
        {{lost, false}, false, false}, {{faces / "notes.txt", false}, false, false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(view.setChoice(c.choice, &error), c.ok) << c.choice.description;
        EXPECT_EQ(view.showsAnalog(), c.analog) << c.choice.description;
        EXPECT_EQ(error.empty(), c.ok) << c.choice.description;
    }

    SelectClockDialog dlg(faces, {wood, false});
    auto* list = dlg.findChild<QListWidget*>("clocks");
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    // The two built-in faces come first, then the .clk files in name order; notes.txt is left out.
    EXPECT_EQ(names, (QStringList{"Digital", "Analog", "lcd", "lost", "wood"}));
    EXPECT_EQ(dlg.choice(), (ClockChoice{wood, false}));
    EXPECT_TRUE(dlg.findChild<ClockView*>("preview")->showsAnalog());
    list->setCurrentRow(0);
    EXPECT_FALSE(dlg.findChild<ClockView*>("preview")->showsAnalog());
}

TEST_F(UiTest, ScreenshotProgramWritesEveryPicture) {
    const fs::path out = home_ / "shots";
    const std::string cmd = "QT_QPA_PLATFORM=offscreen '" + std::string(ZW_STAGE_DIR) +
                            "/../tools/zwlevels_screenshots' '" + out.string() + "' >/dev/null 2>&1";
    // Runs the staged tool through the shell, offscreen, and checks that each listed picture is
    // over 1000 bytes.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* f : {"level-dialog.png", "level-wizard-kind.png", "level-wizard-values.png",
                          "clock-digital.png", "clock-analog.png"})
        EXPECT_GT(fs::file_size(out / f), 1000u) << f;
}

}  // namespace
}  // namespace zw::levels
