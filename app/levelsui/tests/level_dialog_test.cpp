// The level dialog and the wizard driven as a user would, on the shipped library
// and a private custom root.
#include "zw/levelsui/level_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstring>

#include "ui_fixture.h"
#include "zw/engine/level_ms.h"
#include "zw/levels/handicap.h"
#include "zw/levels/level_file.h"
#include "zw/levels/recorded_level.h"
#include "zw/levelsui/handicap_dialog.h"
#include "zw/levelsui/level_wizard.h"

namespace zw::levels {
namespace {

using testing::UiTest;
namespace fs = std::filesystem;

// The shipped level library in the source tree, opened read-only by the dialog.
const fs::path kShipped = fs::path(ZW_SOURCE_DIR) / "data" / "levels";

class LevelDialogTest : public UiTest {
  protected:
    // Each test gets a fresh dialog on the default shipped level, with a custom root inside the
    // test's private home and prompts that record instead of asking.
    void SetUp() override {
        UiTest::SetUp();
        custom_ = home_ / "documents" / "levels";
        dlg_ = std::make_unique<LevelDialog>(kShipped, custom_, EngineFilter{},
                                             defaultLevelPath(kShipped));
        dlg_->prompts = recording();
        dlg_->show();
    }
    template <class T>
    T* child(const char* name) {
        // A missing widget is reported as a test failure but still returns null to the caller.
        auto* w = dlg_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool enabled(const char* button) { return child<QPushButton>(button)->isEnabled(); }
    QTreeWidgetItem* currentItem() { return child<QTreeWidget>("tree")->currentItem(); }
    // The commit and the rebuild after it each take a turn of the event loop.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    // Closed editors linger until deleted.
    QLineEdit* openEditor() {
        // Only a visible editor counts, because closed ones stay among the viewport's children.
        for (auto* e : child<QTreeWidget>("tree")->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Types into the open name editor and presses Return, as a user renames.
    void typeName(const QString& name) {
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr) << "no name editor open";
        // Selecting all first makes the typed text replace the current name.
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    fs::path custom_;
    std::unique_ptr<LevelDialog> dlg_;
};

TEST_F(LevelDialogTest, OpensOnTheRecordedLevelWithTheShippedOnesReadOnly) {
    EXPECT_EQ(child<QLineEdit>("choice")->text(), "Fixed time per move/5 seconds.ini");
    EXPECT_EQ(child<QPlainTextEdit>("description")->toPlainText(),
              "Fixed time per move:  00:00:05");
    EXPECT_TRUE(enabled("ok"));
    // A shipped level can be chosen but not edited, renamed or deleted.
    for (const char* b : {"edit", "rename", "deleteLevel"}) EXPECT_FALSE(enabled(b)) << b;
    EXPECT_EQ(dlg_->selectedPath(), defaultLevelPath(kShipped));

    // A folder: nothing to choose.
    child<QTreeWidget>("tree")->setCurrentItem(currentItem()->parent());
    EXPECT_FALSE(enabled("ok"));
    EXPECT_EQ(child<QPlainTextEdit>("description")->toPlainText(), "");
    EXPECT_TRUE(dlg_->selectedPath().empty());
}

TEST_F(LevelDialogTest, CreateRenameEditAndDeleteACustomLevel) {
    // New in a shipped folder lands in its custom twin, named for editing.
    child<QPushButton>("newLevel")->click();
    // "New" on a shipped folder creates the file under the custom root in a folder of the same
    // name, and opens the name editor.
    const fs::path first = custom_ / "Fixed time per move" / "New level.ini";
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(dlg_->selectedPath(), first);
    typeName("Quick");
    const fs::path quick = custom_ / "Fixed time per move" / "Quick.ini";
    ASSERT_TRUE(fs::exists(quick)) << messages.join("\n").toStdString();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(dlg_->selectedPath(), quick);
    for (const char* b : {"edit", "rename", "deleteLevel", "ok"}) EXPECT_TRUE(enabled(b)) << b;

    // Two more: "New level", then "New level2".
    child<QPushButton>("newLevel")->click();
    // Escape keeps the name "New level", so the next new level becomes "New level2" and the first
    // file is left alone.
    QTest::keyClick(openEditor(), Qt::Key_Escape);
    settle();
    child<QPushButton>("newLevel")->click();
    const fs::path second = custom_ / "Fixed time per move" / "New level2.ini";
    ASSERT_TRUE(fs::exists(second));
    ASSERT_TRUE(fs::exists(first));

    // Names that leave the folder are refused and the file stays.
    typeName("../escape");
    EXPECT_TRUE(fs::exists(second));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(currentItem()->text(0), "New level2");

    // Replacing another level asks first.
    messages.clear();
    // The first answer (No) cancels the rename over Quick and keeps the file. The second (Yes)
    // replaces Quick and selects it.
    answers = {false};
    child<QPushButton>("rename")->click();
    typeName("Quick");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(fs::exists(second));
    answers = {true};
    child<QPushButton>("rename")->click();
    typeName("Quick");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(dlg_->selectedPath(), quick);

    // Edit writes the wizard's level back and shows it.
    dlg_->editLevel = [](QWidget*, LEVEL& l) {
        l = LEVEL{};
        l.mode = LEVEL_INCREMENT;
        setLevelTime1Ms(l, 10000);
        setLevelTime2Ms(l, 100);
        return true;
    };
    child<QPushButton>("edit")->click();
    EXPECT_EQ(child<QPlainTextEdit>("description")->toPlainText(),
              "Level with time increment\nStart-time:  00:00:10  increment:  00:00:00.1");
    LEVEL back{};
    std::string error;
    ASSERT_TRUE(readLevelFile(quick, back, error)) << error;
    EXPECT_EQ(levelTime2Ms(back), 100);

    // Delete asks with the level's name.
    questions.clear();
    // The answers No then Yes make the first delete a no-op and the second remove the file. The
    // default shipped level is never touched.
    answers = {false, true};
    child<QPushButton>("deleteLevel")->click();
    EXPECT_TRUE(fs::exists(quick));
    child<QPushButton>("deleteLevel")->click();
    EXPECT_FALSE(fs::exists(quick));
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], "Are you sure to delete the level (Quick) ?");
    EXPECT_TRUE(fs::exists(defaultLevelPath(kShipped)));
}

// The wizard starts from a default WizardLevel. Choosing kind6 and moving on loads that kind's
// defaults of 10 minutes and 10 seconds.
TEST_F(UiTest, WizardBuildsASubSecondIncrementWithHandicap) {
    LevelWizard wizard(WizardLevel{});
    wizard.prompts = recording();
    wizard.show();
    wizard.findChild<QRadioButton*>("kind6")->setChecked(true);  // increment
    wizard.next();
    auto* time1 = wizard.findChild<QLineEdit*>("time1");
    auto* time2 = wizard.findChild<QLineEdit*>("time2");
    EXPECT_EQ(time1->text(), "00:10:00");  // the kind's defaults
    EXPECT_EQ(time2->text(), "00:00:10");
    EXPECT_TRUE(wizard.findChild<QLineEdit*>("time2")->isVisible());
    EXPECT_FALSE(wizard.findChild<QSpinBox*>("depth")->isVisible());

    time1->setText("90");  // seconds above 59 are not a time
    wizard.next();
    EXPECT_EQ(messages, QStringList{"Invalid format !"});
    // "0:10" is 10000 ms and "0.1" is 100 ms; the message count stays at the one earlier message,
    // so these pass.
    time1->setText("0:10");
    time2->setText("0.1");
    wizard.next();
    ASSERT_TRUE(messages.size() == 1) << messages.join("\n").toStdString();
    wizard.findChild<QCheckBox*>("enableHandicap")->setChecked(true);
    wizard.findChild<QSpinBox*>("elo")->setValue(1600);
    wizard.findChild<QCheckBox*>("permanentBrain")->setCheckState(Qt::Unchecked);
    wizard.accept();
    ASSERT_EQ(wizard.result(), QDialog::Accepted) << messages.join("\n").toStdString();
    const LEVEL l = wizard.level();
    EXPECT_EQ(l.mode, LEVEL_INCREMENT);
    EXPECT_EQ(levelTime1Ms(l), 10000);
    EXPECT_EQ(levelTime2Ms(l), 100);
    // The expected word is 0x2000 combined with the Elo of 1600, as set on the handicap page with
    // the permanent brain unchecked.
    EXPECT_EQ(handicapWord(l), 0x2000 | 1600);
}

TEST_F(UiTest, WizardOpensOnAnExistingLevel) {
    LEVEL t{};
    ASSERT_TRUE(
        readLevelFile(kShipped / "Tournament" / "40 moves in 2 hours, then 20 moves per hour.ini",
                      t, *std::make_unique<std::string>()));
    LevelWizard wizard(t);
    wizard.prompts = recording();
    wizard.show();
    EXPECT_TRUE(wizard.findChild<QRadioButton*>("kind4")->isChecked());
    wizard.next();
    EXPECT_EQ(wizard.findChild<QSpinBox*>("moves1")->value(), 40);
    EXPECT_EQ(wizard.findChild<QLineEdit*>("time1")->text(), "02:00:00");
    EXPECT_EQ(wizard.findChild<QSpinBox*>("moves2")->value(), 20);
    wizard.next();
    wizard.accept();
    ASSERT_EQ(wizard.result(), QDialog::Accepted) << messages.join("\n").toStdString();
    // Accepting a shipped tournament level without changes gives back a LEVEL identical byte for
    // byte to the one read.
    EXPECT_EQ(std::memcmp(&wizard.level(), &t, sizeof t), 0);
}

TEST_F(UiTest, HandicapDialogClearsEverythingWhenDisabled) {
    LEVEL l{};
    l.mode = LEVEL_TIME_PER_MOVE;
    l.depth1 = 6;
    setLevelTime1Ms(l, 500);
    setHandicapWord(l, 0x3000 | 1500);
    l.spare[2] = 9;
    HandicapDialog dlg(l);
    dlg.prompts = recording();
    auto* enable = dlg.findChild<QCheckBox*>("enableHandicap");
    EXPECT_TRUE(enable->isChecked());
    EXPECT_EQ(dlg.findChild<QCheckBox*>("permanentBrain")->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.findChild<QSpinBox*>("maxDepth")->value(), 6);
    // With the handicap disabled, accepting clears the handicap and depth1 (6 before) but keeps
    // the 500 ms time.
    enable->setChecked(false);
    dlg.accept();
    EXPECT_FALSE(handicapOf(dlg.level()).enabled);
    EXPECT_EQ(dlg.level().depth1, 0);
    EXPECT_EQ(levelTime1Ms(dlg.level()), 500);
}

}  // namespace
}  // namespace zw::levels
