// The console's dialogs: settings reach the console file (and Cancel or a
// refused value leaves it alone), the logon script editor, seek and match.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <fstream>
#include <sstream>

#include "../../tests/recording.h"
#include "ui_fixture.h"
#include "zw/ics/ui/console_window.h"
#include "zw/ics/ui/properties_dialog.h"
#include "zw/ics/ui/request_dialogs.h"
#include "zw/ics/ui/script_editor.h"

namespace zw::ics {
namespace {

// Reads the whole file as bytes, so a test can compare a file before and after.
std::string bytesOf(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Finds a widget by the object name the dialogs set; a missing one is reported with its name.
template <class T>
T* child(QObject& parent, const char* name) {
    T* w = parent.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks the standard button of the dialog's button box, which runs the same accept or reject slot
// a user's click would.
void press(QDialog& d, QDialogButtonBox::StandardButton which) {
    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

class PropertiesTest : public ::testing::Test {
  protected:
    // Writes a profile with known host, login and password, keeps its exact bytes in before_, and
    // opens a console tied to that file, so each test can tell whether the file changed.
    void SetUp() override {
        testing::app();
        dir_ = testing::home();
        file_ = dir_ / "fics.fic";
        start_.host = "freechess.org";
        start_.login = "zwtester";
        start_.password = "in-memory";
        ASSERT_EQ(saveProfile(file_, start_), S_OK);
        before_ = bytesOf(file_);
        window_ = std::make_unique<ConsoleWindow>(start_, dir_);
        window_->setProfileFile(file_);
    }
    std::filesystem::path dir_, file_;
    ConsoleProfile start_;
    std::string before_;
    std::unique_ptr<ConsoleWindow> window_;
};

TEST_F(PropertiesTest, ChangesReachTheFileAndTheConsole) {
    PropertiesDialog* d = window_->openProperties();
    child<QComboBox>(*d, "type")->setCurrentIndex(DIRECT_CLIENT);
    child<QLineEdit>(*d, "host")->setText("  chess.example.org ");
    child<QSpinBox>(*d, "port")->setValue(5555);
    child<QSpinBox>(*d, "maxRematch")->setValue(3);
    child<QSpinBox>(*d, "minMoveDelay")->setValue(250);
    child<QCheckBox>(*d, "autoSave")->setChecked(true);
    child<QComboBox>(*d, "analysisOutput")->setCurrentIndex(3);
    child<QLineEdit>(*d, "analysisTarget")->setText("zwfriend");
    child<QCheckBox>(*d, "sound0")->setChecked(false);  // game start off
    child<QCheckBox>(*d, "sound2")->setChecked(true);   // shouts on
    child<QCheckBox>(*d, "italic4")->setChecked(true);
    // Set directly, because the colour picker opens without blocking.
    d->setChannelColour(CH_TELL, QColor(0x12, 0x34, 0x56));
    press(*d, QDialogButtonBox::Ok);
    EXPECT_EQ(d->error(), "");

    ConsoleProfile read;
    ASSERT_EQ(loadProfile(file_, read), S_OK);
    EXPECT_EQ(read.type, DIRECT_CLIENT);
    EXPECT_EQ(read.host, "chess.example.org");
    EXPECT_EQ(read.port, 5555);
    EXPECT_EQ(read.maxRematch, 3);
    EXPECT_EQ(read.minMoveDelay, 250);
    EXPECT_TRUE(read.autoSave);
    EXPECT_EQ(read.analysisOutput, 3);
    EXPECT_EQ(read.analysisTarget, "zwfriend");
    // Clearing bit 0 and setting bit 2 of 83 gives 82, then 86.
    EXPECT_EQ(read.field20, (83 & ~0x01) | 0x04);
    // Red goes to the low byte, so QColor(0x12, 0x34, 0x56) is stored as 0x563412.
    EXPECT_EQ(read.channels[CH_TELL].colour, 0x563412u);  // 0x00BBGGRR
    // 3 means bit 0 (bold) and bit 1 (italic) are both set.
    EXPECT_EQ(read.channels[CH_TELL].effects, 3);
    EXPECT_EQ(read.login, "zwtester");  // untouched fields stay
    EXPECT_EQ(read.password, "");       // never in the file
    // The console uses the new settings at once and keeps the password in memory.
    EXPECT_EQ(window_->session().profile().host, "chess.example.org");
    EXPECT_EQ(window_->session().profile().password, "in-memory");
    EXPECT_TRUE(window_->windowTitle().contains("Direct Client"));
}

// Each case edits the host and ends with Cancel or OK. None may change the file's bytes, emit
// applied or change the console's host, and the error text must name the reason. The unwritable
// case targets a path under a regular file, so the save fails.
TEST_F(PropertiesTest, CancelAndRefusedValuesChangeNothing) {
    struct Case {
        const char* name;
        std::filesystem::path file;  // where the dialog writes
        void (*edit)(PropertiesDialog&);
        bool ok;  // press OK (else Cancel)
        const char* error;
    } cases[] = {
        {"cancel", file_,
         [](PropertiesDialog& d) { child<QLineEdit>(d, "host")->setText("other.org"); }, false, ""},
        {"empty host", file_, [](PropertiesDialog& d) { child<QLineEdit>(d, "host")->clear(); },
         true, "host name is empty"},
        {"blank in host", file_,
         [](PropertiesDialog& d) { child<QLineEdit>(d, "host")->setText("a b.org"); }, true,
         "blank"},
        // The file cannot be written: the dialog says so and the console keeps its settings.
        {"unwritable", file_ / "not-a-folder" / "x.fic",
         [](PropertiesDialog& d) { child<QLineEdit>(d, "host")->setText("other.org"); }, true,
         "could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_->setProfileFile(c.file);
        PropertiesDialog* d = window_->openProperties();
        QSignalSpy applied(d, &PropertiesDialog::applied);
        c.edit(*d);
        press(*d, c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        EXPECT_EQ(bytesOf(file_), before_);
        EXPECT_EQ(applied.count(), 0);
        EXPECT_EQ(window_->session().profile().host, "freechess.org");
        EXPECT_TRUE(d->error().contains(c.error)) << d->error().toStdString();
        // Cancel hides the dialog; a refused OK leaves it open.
        EXPECT_EQ(d->isVisible(), c.ok);  // a refused OK keeps the dialog open
        d->close();
    }
}

TEST(ScriptEditor, SavesTheScriptThatTheSessionSendsAtLogin) {
    testing::app();
    const auto dir = testing::home();
    ConsoleProfile p;
    p.login = "zwtester";
    ConsoleWindow w(p, dir);
    w.setProfileFile(dir / "fics.fic");
    // Without a script, the console names one beside its settings file.
    ScriptEditor* e = w.editLogonScript();
    e->text()->setPlainText("set seek 0\ntell 50 hello");
    press(*e, QDialogButtonBox::Save);
    const auto script = dir / "fics-logon.txt";
    // accept added the final newline missing from "tell 50 hello".
    EXPECT_EQ(bytesOf(script), "set seek 0\ntell 50 hello\n");
    ConsoleProfile saved;
    ASSERT_EQ(loadProfile(dir / "fics.fic", saved), S_OK);
    // The chosen script path was written into the settings file.
    EXPECT_EQ(saved.logonScript, script.string());

    // Cancel leaves the file as it was.
    e = w.editLogonScript();
    // Reopening shows the saved text, newline included.
    EXPECT_EQ(e->text()->toPlainText(), "set seek 0\ntell 50 hello\n");
    e->text()->setPlainText("quit");
    press(*e, QDialogButtonBox::Cancel);
    EXPECT_EQ(bytesOf(script), "set seek 0\ntell 50 hello\n");

    // The session sends one line at each prompt after "set interface".
    testing::RecordingHost host;
    Session s(host, saved);
    s.connected();
    s.receive("login: ");
    s.receive("password: ");
    s.receive("\nfics% ");
    // Drops what was sent during login, so only the later lines are compared.
    host.take();
    std::string sent;
    // Three more prompts send the two script lines, one per prompt, then "set style 12".
    for (int i = 0; i < 3; ++i) {
        s.receive("\nfics% ");
        sent += host.take();
    }
    EXPECT_EQ(sent, "set seek 0\ntell 50 hello\nset style 12\n");
}

// A file one byte over the limit and an empty path both open with an error. accept then never
// reaches QDialog::accept, so the result stays Rejected. The last check shows the big file was not
// touched.
TEST(ScriptEditor, AFileItCannotShowWholeIsNeverOverwritten) {
    testing::app();
    const auto dir = testing::home();
    const auto big = dir / "big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        out << std::string(ScriptEditor::kMaxScriptBytes + 1, 'x');
    }
    for (const auto& file : {big, std::filesystem::path()}) {
        ScriptEditor e(file);
        EXPECT_FALSE(e.error().isEmpty());
        e.text()->setPlainText("set seek 0");
        e.accept();
        EXPECT_EQ(e.result(), QDialog::Rejected);
    }
    EXPECT_EQ(std::filesystem::file_size(big), ScriptEditor::kMaxScriptBytes + 1);
}

TEST(RequestDialogs, SeekAndMatchSendWhatTheOptionsSay) {
    testing::app();
    SeekDialog seek;
    QSignalSpy seekSent(&seek, &SeekDialog::command);
    child<QSpinBox>(seek, "minutes")->setValue(3);
    child<QSpinBox>(seek, "increment")->setValue(2);
    child<QCheckBox>(seek, "rated")->setChecked(true);
    // Index 2 is Black, whose item data is 'b'.
    child<QComboBox>(seek, "colour")->setCurrentIndex(2);
    child<QCheckBox>(seek, "automatic")->setChecked(false);
    child<QCheckBox>(seek, "ranged")->setChecked(true);
    child<QSpinBox>(seek, "low")->setValue(1500);
    child<QSpinBox>(seek, "high")->setValue(1400);
    // The range is reversed, so nothing is sent and an error shows.
    seek.accept();  // the range is upside down
    EXPECT_EQ(seekSent.count(), 0);
    EXPECT_FALSE(seek.error().isEmpty());
    child<QSpinBox>(seek, "high")->setValue(1900);
    seek.accept();
    ASSERT_EQ(seekSent.count(), 1);
    EXPECT_EQ(seekSent.at(0).at(0).toString(), "seek 3 2 r b m 1500-1900");

    // The name holds ';', so matchCommand refuses it and nothing is sent.
    MatchDialog match("bob;quit");  // a clicked word is not trusted as a handle
    QSignalSpy matchSent(&match, &MatchDialog::command);
    match.accept();
    EXPECT_EQ(matchSent.count(), 0);
    EXPECT_FALSE(match.error().isEmpty());
    child<QLineEdit>(match, "opponent")->setText("bobby");
    child<QCheckBox>(match, "blackOwn")->setChecked(true);
    child<QSpinBox>(match, "blackMinutes")->setValue(2);
    // Index 1 is White, whose item data is 'w'.
    child<QComboBox>(match, "colour")->setCurrentIndex(1);
    match.accept();
    ASSERT_EQ(matchSent.count(), 1);
    EXPECT_EQ(matchSent.at(0).at(0).toString(), "match bobby u 5 0 2 0 w");
}

}  // namespace
}  // namespace zw::ics
