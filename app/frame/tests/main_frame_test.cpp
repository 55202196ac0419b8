// The frame in process: keys, closing, layouts, panes and the game commands.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <map>

#include "command_table.h"
#include "customize_dialog.h"
#include "frame_fixture.h"
#include "game_window.h"
#include "new_game_dialog.h"
#include "options_dialog.h"
#include "zw/shell/recent_list.h"

namespace zw::frame {
namespace {

// Every frame in a test runs on the fixture's private registry under the names "Velmora" and
// "Zugwerk 6.0". The config, directories and sound objects are fixture members, so all frames of
// one test share them and they outlive every frame.
class Frame : public testing::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        directories_ = std::make_unique<CDefaultDirectories>("Velmora", "Zugwerk 6.0");
        config_ = CConfig::standard();
        config_.loadAll(root());
        // general_ points into config_, so a test can change an option the frame reads without
        // going through the dialog.
        general_ = config_.find<CConfigGeneral>();
        // The queue is given no output and is never started in these tests.
        queue_ = std::make_unique<shell::SoundQueue>(nullptr);
        sounds_ =
            std::make_unique<shell::SoundService>(*queue_, *general_, root_ / "sounds", "Narra", 1);
    }
    SettingsRoot root() const { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }
    std::unique_ptr<MainFrame> makeFrame() {
        // Empty session factory, options and branding, with the test folder as the program folder.
        // directories, config and sounds are lent by address.
        FrameContext ctx{root(), directories_.get(), &config_, sounds_.get(), {}, {}, {}, root_};
        auto frame = std::make_unique<MainFrame>(std::move(ctx));
        // Every frame starts with one game window, which currentGameWindow and the window counts
        // below rely on.
        frame->openGameWindow();
        frame->show();
        return frame;
    }
    // Answers the exit question once it shows: ticks the box as asked and presses a button.
    void answerExitQuestion(MainFrame& frame, bool tick, bool exit, bool* boxWasTicked) {
        // Armed before the caller closes the frame, because close() may not return until the
        // question is answered. An ASSERT that fails here only leaves the lambda.
        QTimer::singleShot(50, &frame, [&frame, tick, exit, boxWasTicked] {
            auto* dialog = frame.findChild<QDialog*>("ExitConfirm");
            ASSERT_NE(dialog, nullptr);
            auto* box = dialog->findChild<QCheckBox*>("SaveSettingsBox");
            *boxWasTicked = box->isChecked();
            box->setChecked(tick);
            if (exit)
                dialog->findChild<QPushButton*>("ExitButton")->click();
            else
                dialog->reject();
        });
    }
    // Spins the event loop for ms milliseconds so that timers and deferred work run in between.
    void settle(int ms = 300) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    CConfigGeneral* general_ = nullptr;
    std::unique_ptr<shell::SoundQueue> queue_;
    std::unique_ptr<shell::SoundService> sounds_;
};

TEST_F(Frame, ExtensionsAddTheirMenusAndDocumentWindows) {
    // Extensions run while the frame is constructed, so this one is registered before makeFrame.
    // It is cleared right after, which keeps it out of frames built later in the process.
    MainFrame::addExtension([](MainFrame& frame) {
        QMenu* tools = frame.menu(QStringLiteral("ToolsMenu"));
        ASSERT_NE(tools, nullptr);
        auto* own = new QMenu(QStringLiteral("&Database"), &frame);
        own->setObjectName(QStringLiteral("DatabaseMenu"));
        frame.menuBar()->insertMenu(tools->menuAction(), own);
        own->addAction(QStringLiteral("&Open"), &frame, [&frame] {
            auto* doc = new QWidget;
            doc->setObjectName(QStringLiteral("SomeDocument"));
            frame.addDocumentWindow(doc);
        });
    });
    auto frame = makeFrame();
    MainFrame::clearExtensions();
    QMenu* own = frame->menu(QStringLiteral("DatabaseMenu"));
    ASSERT_NE(own, nullptr);
    own->actions().front()->trigger();
    auto* area = frame->findChild<QMdiArea*>("MdiArea");
    // Two subwindows: the game window from makeFrame plus the document the menu opened.
    ASSERT_EQ(area->subWindowList().size(), 2);
    EXPECT_NE(frame->findChild<QWidget*>("SomeDocument"), nullptr);
    EXPECT_NE(frame->menu(QStringLiteral("HelpMenu")), nullptr);
    EXPECT_EQ(frame->menu(QStringLiteral("NoSuchMenu")), nullptr);
    frame->requestOrderlyClose();
}

TEST_F(Frame, OptionsPagesWriteTheRecordsAndDirectoriesOnlyOnOk) {
    // Static, because the local class cannot capture; it counts how often OK applies the extra
    // page.
    static int extraApplied = 0;
    class Extra : public OptionsPage {
      public:
        using OptionsPage::OptionsPage;
        void apply() override { ++extraApplied; }
    };
    // The extra page titled Board is expected directly before the Directories page in the page
    // list.
    MainFrame::addOptionsPage(QStringLiteral("Board"), [](const FrameContext&, QWidget* parent) {
        return new Extra(parent);
    });
    auto frame = makeFrame();
    // Starting from 0 lets the General.3 box, which the answer ticks, show up in MouseWheel after
    // OK.
    general_->setByte(CConfigGeneral::MouseWheel, 0);
    const std::string learning = (root_ / "elsewhere").string();
    bool applied = false;
    QObject::connect(frame.get(), &MainFrame::optionsApplied, [&] { applied = true; });
    // Answers the dialog once it shows: `change` edits, then OK or Cancel.
    auto answer = [&](bool ok, const QString& expectPage) {
        QTimer::singleShot(50, frame.get(), [&, ok, expectPage] {
            auto* dialog = frame->findChild<OptionsDialog*>("OptionsDialog");
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentPage(), expectPage);
            dialog->findChild<QCheckBox*>("General.3")->setChecked(true);
            dialog->findChild<QLineEdit*>("LearningPath")
                ->setText(QString::fromStdString(learning));
            EXPECT_TRUE(dialog->findChild<QLineEdit*>("LevelRoot")->isReadOnly());
            QStringList titles;
            for (int i = 0; i < dialog->findChild<QListWidget*>("OptionsPages")->count(); ++i)
                titles << dialog->findChild<QListWidget*>("OptionsPages")->item(i)->text();
            EXPECT_EQ(titles.indexOf("Board") + 1, titles.indexOf("Directories"))
                << titles.join(',').toStdString();
            ok ? dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click()
               : dialog->reject();
        });
    };
    // Cancel first: none of the edits may reach the config, the directories, optionsApplied or the
    // extra page.
    answer(false, QStringLiteral("Background"));
    // The answer is armed before the trigger, and each of the two commands is expected to open the
    // dialog on a different page.
    frame->action(32918)->trigger();
    EXPECT_EQ(general_->byte(CConfigGeneral::MouseWheel), 0);
    EXPECT_NE(directories_->directory("LearningPath"), learning);
    EXPECT_FALSE(applied);
    EXPECT_EQ(extraApplied, 0);

    // OK applies every edit at once.
    answer(true, QStringLiteral("General"));
    frame->action(32774)->trigger();
    EXPECT_EQ(general_->byte(CConfigGeneral::MouseWheel), 1);
    EXPECT_EQ(directories_->directory("LearningPath"), learning);
    EXPECT_TRUE(applied);
    EXPECT_EQ(extraApplied, 1);
    MainFrame::clearExtensions();
    frame->requestOrderlyClose();
}

TEST_F(Frame, VisualStylesChangeThePaletteAndStyleZeroReturnsToTheDesktop) {
    auto frame = makeFrame();
    const QPalette desktop = QApplication::palette();
    QMenu* styles = nullptr;
    for (QAction* a : frame->menu(QStringLiteral("LayoutMenu"))->actions())
        if (a->menu() && a->text() == QStringLiteral("St&yle")) styles = a->menu();
    ASSERT_NE(styles, nullptr);
    // Four entries, one per style up to VISUAL_STYLE_COUNT.
    ASSERT_EQ(styles->actions().size(), 4);
    styles->actions()[1]->trigger();
    // The dark scheme's window colour (45,45,48) has a lightness of about 46, below 100.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_TRUE(styles->actions()[1]->isChecked());
    // The style travels in the frame's record.
    EXPECT_EQ(frame->frameRecord().style, 1);
    // Entry 0 must restore the palette captured before any style was applied.
    styles->actions()[0]->trigger();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              desktop.color(QPalette::Highlight));
    frame->requestOrderlyClose();
}

TEST_F(Frame, CustomizedToolbarsAndUserBarsComeBackAfterSaveSettings) {
    auto toolbarIds = [](QToolBar* bar) {
        std::vector<int> ids;
        // Separators map to 0, matching addCommand(0) in the dialog.
        for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        return ids;
    };
    {
        auto frame = makeFrame();
        // Runs inside the Customize dialog once it shows; accept() applies all the edits together.
        QTimer::singleShot(50, frame.get(), [&] {
            auto* d = frame->findChild<CustomizeDialog*>("CustomizeDialog");
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(d->addUserBar(QStringLiteral("My | bar")));
            ASSERT_TRUE(d->addCommand(shell::cmd::ComputerMove));
            ASSERT_TRUE(d->addCommand(0));
            ASSERT_TRUE(d->addCommand(shell::cmd::Back));
            d->moveCommand(2, -2);  // Back first
            // The game bar loses its first command; the navigation bar is hidden.
            d->selectBar(4);
            d->removeCommand(0);
            d->findChild<QListWidget*>("Bars")->item(1)->setCheckState(Qt::Unchecked);
            EXPECT_FALSE(d->renameBar(0, QStringLiteral("Other")));  // standard names stay
            d->accept();
        });
        frame->action(fcmd::Customize)->trigger();
        QToolBar* mine = frame->toolBar(shell::USER_BAR_FIRST);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->windowTitle(), QStringLiteral("My  bar"));
        EXPECT_EQ(toolbarIds(mine), (std::vector<int>{shell::cmd::Back, 0, shell::cmd::ComputerMove,
                                                      0, fcmd::Customize}));
        EXPECT_TRUE(frame->toolBar(32813)->isHidden());
        EXPECT_NE(frame->findChild<QAction*>(QStringLiteral("cmd32930")), nullptr);
        // The frame is saved so that the bars reach the registry for the frames built below.
        ASSERT_TRUE(frame->saveSettings());
        frame->requestOrderlyClose();
    }
    // A new frame on the same registry gets the user bar back, with Back still first.
    auto again = makeFrame();
    QToolBar* mine = again->toolBar(shell::USER_BAR_FIRST);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(toolbarIds(mine).front(), shell::cmd::Back);
    const auto game = toolbarIds(again->toolBar(32833));
    auto fresh = makeFrame();  // the same registry: the change is stored, not built in
    EXPECT_EQ(toolbarIds(fresh->toolBar(32833)), game);
    // Deleting the user bar removes it and its toggle.
    QTimer::singleShot(50, again.get(), [&] {
        auto* d = again->findChild<CustomizeDialog*>("CustomizeDialog");
        ASSERT_NE(d, nullptr);
        // Standard bar 0 cannot be deleted, while index 5, the user bar, can.
        EXPECT_FALSE(d->deleteBar(0));
        EXPECT_TRUE(d->deleteBar(5));
        d->accept();
    });
    again->action(fcmd::Customize)->trigger();
    EXPECT_EQ(again->toolBar(shell::USER_BAR_FIRST), nullptr);
    // The bar goes once control is back in the loop (its own button may have asked).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(again->findChild<QAction*>(QStringLiteral("cmd32930")), nullptr);
    again->requestOrderlyClose();
    fresh->requestOrderlyClose();
}

TEST_F(Frame, NewGameAsksForThePlayersUntilToldNotTo) {
    auto frame = makeFrame();
    auto& session = frame->currentGameWindow()->session();
    // With one move played, a cancelled dialog can be told apart from a started game by moveIndex.
    session.playMove("e2e4");
    const auto answer = [&](bool start, bool askAgain) {
        QTimer::singleShot(50, frame.get(), [&, start, askAgain] {
            auto* d = frame->findChild<NewGameDialog*>("NewGameDialog");
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->findChild<QLabel*>("LevelText")->text(), QStringLiteral("5 s/move"));
            d->setModes(d->blackMode(), d->whiteMode());  // as the Swap button does
            d->findChild<QCheckBox*>("AskAgain")->setChecked(askAgain);
            start ? d->accept() : d->reject();
        });
    };
    // Modes are compared with this snapshot: a started game swaps white and black, a cancelled one
    // keeps them.
    const shell::GameCommandState before = session.commandState();
    // Cancel, but keep asking.
    answer(false, true);
    frame->action(shell::cmd::NewGame)->trigger();
    EXPECT_EQ(session.moveIndex(), 1) << "cancelled: the game stays";
    EXPECT_EQ(session.commandState().whiteMode, before.whiteMode);

    // Start, and untick AskAgain so that the next New Game does not ask.
    answer(true, false);
    frame->action(shell::cmd::NewGame)->trigger();
    EXPECT_EQ(session.moveIndex(), 0);
    EXPECT_EQ(session.commandState().whiteMode, before.blackMode);
    EXPECT_EQ(session.commandState().blackMode, before.whiteMode);

    // Told not to ask: the command starts the game at once.
    session.playMove("e2e4");
    // No answer is armed here, because the command must not open a dialog at all.
    frame->action(shell::cmd::NewGame)->trigger();
    EXPECT_EQ(session.moveIndex(), 0);
    EXPECT_EQ(frame->findChild<NewGameDialog*>("NewGameDialog"), nullptr);
    frame->requestOrderlyClose();
}

TEST_F(Frame, NoTwoActionsShareAKeyAndDesktopKeysKeepTheirMeaning) {
    auto frame = makeFrame();
    // Maps each key's text to the first action that used it, so a second owner fails the
    // expectation.
    std::map<QString, QString> owner;
    for (QAction* a : frame->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            const QString text = key.toString();
            EXPECT_FALSE(owner.count(text))
                << text.toStdString() << " is on " << owner[text].toStdString() << " and "
                << a->text().toStdString();
            owner[text] = a->text();
        }
    }
    for (auto [key, text] :
         std::initializer_list<std::pair<QKeySequence::StandardKey, const char*>>{
             {QKeySequence::Copy, "Copy &Game"}, {QKeySequence::Paste, "&Paste"}}) {
        const QString k = QKeySequence(key).toString();
        // owner[k] is empty when no action holds the standard key, which also fails.
        EXPECT_EQ(owner[k], text) << k.toStdString();
    }
    // These keys may stay unbound; if one is bound, only Copy Game may own it.
    for (const char* k : {"Ctrl+Z", "Ctrl+S", "Ctrl+P", "Ctrl+C"}) {
        if (owner.count(k)) {
            EXPECT_EQ(owner[k], "Copy &Game") << k;
        }
    }
}

TEST_F(Frame, CloseAsksWithTheStoredChoiceAndWritesTheAnswerBack) {
    // With 0 stored, the question opens with the save box unticked.
    ASSERT_EQ(shell::writeSettingNumber(root(), "Settings", "SaveSettings", 0), S_OK);
    auto frame = makeFrame();
    bool wasTicked = true;
    // Cancel keeps the window.
    answerExitQuestion(*frame, true, false, &wasTicked);
    // close() brings up the question that the timer answers 50 ms later; settle lets the answer
    // and the close run.
    frame->close();
    settle();
    EXPECT_FALSE(wasTicked);
    EXPECT_TRUE(frame->isVisible());
    // Cancelling writes no layout.
    EXPECT_FALSE(std::filesystem::exists(curLayout()));

    answerExitQuestion(*frame, true, true, &wasTicked);
    frame->close();
    settle();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(std::filesystem::exists(curLayout()));
    // Exiting with the box ticked stores 1 and writes the layout.
    EXPECT_EQ(shell::readSettingNumber(root(), "Settings", "SaveSettings", 9), 1u);
}

TEST_F(Frame, TerminationWhileTheQuestionIsOpenClosesAsStored) {
    auto frame = makeFrame();  // SaveSettings missing: 1, save
    frame->close();
    settle(50);
    ASSERT_NE(frame->findChild<QDialog*>("ExitConfirm"), nullptr);
    // A termination request while the question is open closes without an answer and follows the
    // stored choice, so the layout is written.
    frame->requestOrderlyClose();
    settle(50);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(std::filesystem::exists(curLayout()));
}

TEST_F(Frame, StoredTwoAndThreeCloseWithoutAsking) {
    // With 2 stored the frame closes without saving, and with 3 it closes and saves. Neither asks,
    // and the stored value is kept.
    for (std::uint32_t stored : {2u, 3u}) {
        SCOPED_TRACE(stored);
        // Removed each round, so a file from the previous round cannot pass for this one.
        std::filesystem::remove(curLayout());
        ASSERT_EQ(shell::writeSettingNumber(root(), "Settings", "SaveSettings", stored), S_OK);
        auto frame = makeFrame();
        frame->close();
        settle(50);
        EXPECT_EQ(frame->findChild<QDialog*>("ExitConfirm"), nullptr);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(std::filesystem::exists(curLayout()), stored == 3);
        EXPECT_EQ(shell::readSettingNumber(root(), "Settings", "SaveSettings", 9), stored);
    }
}

TEST_F(Frame, LayoutRoundTripAndToolbarsReturnWhereTheyWere) {
    auto frame = makeFrame();
    QToolBar* nav = frame->toolBar(32813);
    ASSERT_NE(nav, nullptr);
    // Moves the navigation bar to the left before the capture.
    frame->addToolBar(Qt::LeftToolBarArea, nav);
    GameWindow* game = frame->currentGameWindow();
    auto* sub = qobject_cast<QMdiSubWindow*>(game->parentWidget());
    // The first window opens maximized; the record keeps a normal window's place.
    sub->showNormal();
    sub->setGeometry(10, 20, 300, 250);
    const shell::LayoutFile saved = frame->captureLayout();
    // The capture holds a record for the game view.
    ASSERT_TRUE(saved.find("CTAVLUXView"));

    // The bar and the window are moved away so that applying the capture has something to undo.
    frame->addToolBar(Qt::TopToolBarArea, nav);
    sub->setGeometry(50, 50, 200, 200);
    ASSERT_TRUE(frame->applyLayout(saved));
    EXPECT_EQ(frame->toolBarArea(nav), Qt::LeftToolBarArea);
    EXPECT_EQ(sub->geometry(), QRect(10, 20, 300, 250));

    // Hiding and showing the navigation bar keeps its place.
    nav->toggleViewAction()->trigger();
    EXPECT_FALSE(nav->isVisible());
    nav->toggleViewAction()->trigger();
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(frame->toolBarArea(nav), Qt::LeftToolBarArea);

    // A toolbar record of another version resets the bars.
    shell::LayoutFile other;
    for (const auto& r : saved.records())
        other.add(r.name,
                  r.name == shell::TOOLBARS_RECORD ? std::string("\x15\0\0\0", 4) : r.payload);
    ASSERT_TRUE(frame->applyLayout(other));
    EXPECT_EQ(frame->toolBarArea(nav), Qt::TopToolBarArea);

    // Without a frame record a layout is refused.
    shell::LayoutFile noFrame;
    // A version record alone is not enough.
    noFrame.add(shell::VERSION_RECORD, shell::versionPayload(800, 600, 800, 600));
    EXPECT_FALSE(frame->applyLayout(noFrame));
}

TEST_F(Frame, CommandsFollowTheRulesAndPasteReachesTheGame) {
    auto frame = makeFrame();
    settle(50);
    // makeFrame passes an empty session factory, so the session is the placeholder that this cast
    // relies on.
    auto& session = static_cast<shell::PlaceholderSession&>(frame->currentGameWindow()->session());
    EXPECT_TRUE(frame->action(shell::cmd::ComputerMove)->isEnabled());
    EXPECT_FALSE(frame->action(shell::cmd::Immediate)->isEnabled());

    // The clipboard text is pasted as three moves.
    QApplication::clipboard()->setText("1. d4 d5 2. c4");
    frame->action(shell::cmd::Paste)->trigger();
    EXPECT_EQ(session.moves(), (std::vector<std::string>{"d4", "d5", "c4"}));

    frame->action(shell::cmd::CopyGame)->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("1. d4 d5 2. c4"));

    // With the "Mouse wheel" option a step back over the window area takes a move back.
    QWidget* viewport = frame->findChild<QMdiArea*>("MdiArea")->viewport();
    // Builds a wheel event at point (5,5) of the MDI viewport; a dy of -120 is one notch toward
    // the user.
    auto wheel = [viewport](int dy) {
        QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    general_->setByte(CConfigGeneral::MouseWheel, 0);
    // With the option off, the wheel leaves all three moves.
    wheel(-120);
    EXPECT_EQ(session.moves().size(), 3u);
    general_->setByte(CConfigGeneral::MouseWheel, 1);
    // With the option on, one notch takes back one move, so three moves become two.
    wheel(-120);
    EXPECT_EQ(session.moves().size(), 2u);
    EXPECT_NE(frame->contextMenu("General menu"), nullptr);

    // The status bar shows the level and both clocks.
    settle(700);
    // The 700 ms settle above gives the status bar time to refresh before the panes are read.
    EXPECT_EQ(frame->paneText(1), "5 s/move");
    EXPECT_EQ(frame->paneText(4), "00:00:00");
    EXPECT_EQ(frame->paneText(5), "00:00:00");
}

}  // namespace
}  // namespace zw::frame
