/*
 * Builds the console window: a read-only display fed by the connection's text signals through a
 * batching buffer, an input line with command history, and a status line. The constructor creates
 * the connection first, because the password store, the automation callbacks and every signal
 * connection reach the session through it. Settings changed by the login, properties and script
 * dialogs are written into session().profile(), not into profile_, and that live profile is what
 * gets saved on close. Every dialog here opens without a nested event loop and deletes itself on
 * close, so server text keeps arriving while it is open.
 */
#include "zw/ics/ui/console_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "zw/controller/game_controller.h"
#include "zw/ics/console_automation.h"
#include "zw/ics/console_bus.h"
#include "zw/ics/controller_link.h"
#include "zw/ics/password_store.h"
#include "zw/ics/ui/login_dialog.h"
#include "zw/ics/ui/properties_dialog.h"
#include "zw/ics/ui/script_editor.h"

namespace zw::ics {
namespace {

// Example: colour 0x000080FF gives red 0xFF, green 0x80, blue 0x00. Effects bit 1 turns on bold
// and bit 2 italic, so effects 3 gives both. The font starts as a copy of the display's font, so
// the fixed-width family and size stay the same.
QTextCharFormat channelFormat(const ChannelStyle& s, const QFont& base) {
    QTextCharFormat f;
    // 0x00BBGGRR
    f.setForeground(QColor(static_cast<int>(s.colour & 0xFF),
                           static_cast<int>((s.colour >> 8) & 0xFF),
                           static_cast<int>((s.colour >> 16) & 0xFF)));
    QFont font = base;
    font.setBold((s.effects & 1) != 0);
    font.setItalic((s.effects & 2) != 0);
    f.setFont(font);
    return f;
}

}  // namespace

ConsoleWindow::ConsoleWindow(const ConsoleProfile& profile, std::filesystem::path dataDir,
                             QWidget* parent)
    : QWidget(parent), profile_(profile), dataDir_(std::move(dataDir)) {
    setObjectName("InternetConsole");
    connection_ = std::make_unique<Connection>(profile_, this);
    connection_->setDataDir(dataDir_);
    passwords_ = std::make_unique<PasswordStore>(dataDir_ / "ics-passwords");
    // Both socket callbacks use connection_ and session(), so they must be created after
    // connection_ and before automation_, which receives them.
    ConsoleAutomation::Socket socket;
    socket.connected = [this] {
        const int st = connection_->socketState();
        // Listening also counts as connected, since a direct server waiting for its peer has an
        // open socket.
        return st == Connection::Connected || st == Connection::Listening;
    };
    // Turning it on for a server client that still needs the login dialog returns true right away,
    // because the dialog's answer comes later. In all other cases the stored password is filled in
    // and connectToServer's result is returned.
    socket.setConnected = [this](bool on) {
        if (!on) {
            disconnect();
            return true;
        }
        const ConsoleProfile& p = session().profile();
        if (p.type == SERVER_CLIENT && (!p.dontAsk || p.login.empty())) {
            connectWithLogin();  // the user answers the login dialog
            return true;
        }
        if (p.type == SERVER_CLIENT) {
            if (auto pw = passwords_->lookup(p.host, p.login)) session().profile().password = *pw;
        }
        return connection_->connectToServer();
    };
    automation_ = std::make_unique<ConsoleAutomation>(session(), std::move(socket));

    display_ = new QPlainTextEdit(this);
    display_->setReadOnly(true);
    display_->setMaximumBlockCount(kMaxLines);  // long sessions stay light
    display_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    display_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Mouse presses go to the viewport rather than the QPlainTextEdit, so that is where
    // right-clicks are caught for takeClickedWord.
    display_->viewport()->installEventFilter(this);
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(tr("Command for the server"));
    // Catches Up and Down before the line edit sees them, so they can move through the command
    // history.
    input_->installEventFilter(this);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(display_, 1);
    box->addWidget(input_);
    box->addWidget(status_);
    connect(input_, &QLineEdit::returnPressed, this, &ConsoleWindow::sendInput);
    connect(connection_.get(), &Connection::textShown, this, &ConsoleWindow::appendText);
    connect(connection_.get(), &Connection::challengeReceived, this, &ConsoleWindow::onChallenge);
    connect(connection_.get(), &Connection::stateChanged, this, &ConsoleWindow::updateTitle);
    connect(connection_.get(), &Connection::soundRequested, this, [this](int id) {
        if (playSound) playSound(id);
    });
    // A single-shot 30 ms timer: appendText starts it only when it is idle, so all text that
    // arrives within 30 ms of the first piece goes into one flush.
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(30);
    connect(&flushTimer_, &QTimer::timeout, this, &ConsoleWindow::flush);
    // Needs status_ to exist already, because updateTitle writes the state into it.
    updateTitle(Connection::Closed);
    resize(640, 420);
}

// Drops the bus object, then the game link, then the connection, in that order, before the other
// members are destroyed.
ConsoleWindow::~ConsoleWindow() {
    bus_.reset();
    link_.reset();
    connection_.reset();
}

// Publishes only once. A failed attempt leaves bus_ null, so a later call tries again.
bool ConsoleWindow::publishOnBus() {
    if (!bus_) bus_ = ConsoleBus::publish(QDBusConnection::sessionBus(), *automation_);
    return bus_ != nullptr;
}

void ConsoleWindow::linkGame(GameController* controller, EngineHost* host) {
    // The old link is always dropped first, so a null controller simply unlinks.
    link_.reset();
    if (controller) {
        link_ = std::make_unique<ControllerLink>(session(), *controller, host);
        // The game window may close before the console does.
        connect(controller, &QObject::destroyed, this, [this] {
            // The link is told first that its controller is gone, and only then destroyed.
            if (link_) link_->controllerGone();
            link_.reset();
        });
    }
    if (link_) {
        link_->setSaveFile(dataDir_ / "ServerGames.pgn");
        // Asks this->currentDatabase at call time, so a provider that is set after linking is
        // still used. With no provider the answer is null.
        link_->currentDatabase = [this]() -> db::DatabaseDoc* {
            return currentDatabase ? currentDatabase() : nullptr;
        };
        link_->onMessage = [this](const std::string& text) {
            appendText(CH_SYSTEM, QString::fromStdString(text + "\n"));
        };
    }
}

// Example: appending (2,"a"), (2,"b"), (5,"c") leaves pending_ as [(2,"ab"), (5,"c")]. Consecutive
// text in the same channel shares one entry and one format.
void ConsoleWindow::appendText(int channel, const QString& text) {
    // Text is gathered and laid out once per flush: a busy server (or a long
    // move list) costs one layout, not one per line.
    if (!pending_.isEmpty() && pending_.back().first == channel)
        pending_.back().second += text;
    else
        pending_.append({channel, text});
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void ConsoleWindow::flush() {
    // Styles are read here, so changed channel colours apply only to text flushed later. Text
    // already shown keeps its old format.
    if (pending_.isEmpty()) return;
    const auto& styles = session().profile().channels;
    QScrollBar* bar = display_->verticalScrollBar();
    // If the view was within 2 of the bottom before inserting, it is scrolled to the new end
    // afterwards. If the user had scrolled up further, the view stays where it was.
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    QTextCursor c(display_->document());
    // One edit block for the whole batch means one layout pass. The block limit set in the
    // constructor drops the oldest lines once kMaxLines is passed.
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    for (const auto& [channel, text] : pending_) {
        // A channel outside 0..kChannels-1 is shown in channel 0's style.
        const int ch = channel >= 0 && channel < kChannels ? channel : 0;
        c.insertText(text, channelFormat(styles[static_cast<std::size_t>(ch)], display_->font()));
    }
    c.endEditBlock();
    pending_.clear();
    if (atEnd) bar->setValue(bar->maximum());
}

void ConsoleWindow::connectWithLogin() {
    // Does nothing while already connected or listening. Connecting state is not checked here.
    if (connection_->socketState() == Connection::Connected ||
        connection_->socketState() == Connection::Listening)
        return;
    ConsoleProfile& p = session().profile();
    const bool direct = p.type != SERVER_CLIENT;
    // A server client with "don't ask" set and a login connects with the stored password. If no
    // password is stored, the profile keeps the one it has. A direct type with both set skips this
    // branch and the dialog, and goes straight to startConnection.
    if (!direct && p.dontAsk && !p.login.empty()) {
        if (auto pw = passwords_->lookup(p.host, p.login)) p.password = *pw;
    } else if (!p.dontAsk || p.login.empty()) {
        // Opened without a nested event loop: the console keeps reading meanwhile.
        auto* dlg = new LoginDialog(QString::fromStdString(p.host), QString::fromStdString(p.login),
                                    direct, this);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(dlg, &QDialog::accepted, this, [this, dlg, direct] {
            ConsoleProfile& q = session().profile();
            q.login = dlg->name().toStdString();
            // Direct connections never keep a password.
            q.password = direct ? std::string() : dlg->password().toStdString();
            // The password is stored only for a server client with a non-empty name. The profile
            // is then saved so that dontAsk is still set next time.
            if (dlg->dontAskAgain() && !direct && !q.login.empty()) {
                q.dontAsk = true;
                passwords_->store(q.host, q.login, q.password);
                if (!passwords_->warning().empty())
                    appendText(CH_SYSTEM,
                               QString::fromStdString("\n<< " + passwords_->warning() + " >>\n"));
                if (!profileFile_.empty() && saveProfile(profileFile_, q) != S_OK)
                    appendText(CH_SYSTEM, tr("\n<< The console settings could not be saved >>\n"));
            }
            startConnection();
        });
        dlg->open();
        return;
    }
    startConnection();
}

PropertiesDialog* ConsoleWindow::openProperties() {
    auto* dlg = new PropertiesDialog(session().profile(), profileFile_, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // gameState() != 0 is what counts as "connected" for locking the console type.
    dlg->setConnected(automation_->gameState() != 0);
    connect(dlg, &PropertiesDialog::applied, this, [this](const ConsoleProfile& p) {
        ConsoleProfile& live = session().profile();
        // The dialog's profile may be older than the live one, so the password and dontAsk are
        // carried over from the live profile instead of being taken from the dialog.
        const std::string password = live.password;  // may have come from the login meanwhile
        const bool dontAsk = live.dontAsk;
        const std::int16_t type = live.type;
        // Replaces every other field, including host and port, with what the dialog holds.
        live = p;
        // A connection made in one type stays in it; the file has the new one.
        if (automation_->gameState() != 0) live.type = type;
        live.password = password;
        live.dontAsk = dontAsk;
        // Host and port take effect at the next connect.
        updateTitle(connection_->socketState());
    });
    dlg->open();
    return dlg;
}

ScriptEditor* ConsoleWindow::editLogonScript() {
    // Example: with no script set and profileFile_ /x/fics.fic, the editor opens
    // /x/fics-logon.txt.
    std::filesystem::path file = session().profile().logonScript;
    const bool chosenHere = file.empty();
    if (chosenHere)
        file = profileFile_.empty()
                   ? dataDir_ / "logon-script.txt"
                   : profileFile_.parent_path() / (profileFile_.stem().string() + "-logon.txt");
    auto* editor = new ScriptEditor(file, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, file, chosenHere] {
        // A script that was already named needs no profile change. A name chosen here is recorded
        // and saved only once the editor is accepted.
        if (!chosenHere) return;
        session().profile().logonScript = file.string();
        if (!profileFile_.empty() && saveProfile(profileFile_, session().profile()) != S_OK)
            appendText(CH_SYSTEM, tr("\n<< The console settings could not be saved >>\n"));
    });
    editor->open();
    return editor;
}

void ConsoleWindow::startConnection() {
    if (!connection_->connectToServer())
        appendText(CH_SYSTEM, tr("\n<< Error connecting to server >>\n"));
}

void ConsoleWindow::disconnect() {
    connection_->disconnectFromServer();
}

void ConsoleWindow::sendInput() {
    const QString text = input_->text();
    // Empty input is neither sent nor kept in the history.
    if (text.isEmpty()) return;
    history_.append(text);
    // The history holds at most 200 entries and drops the oldest.
    if (history_.size() > 200) history_.removeFirst();
    // A position equal to the size means a fresh line past the newest entry.
    historyPos_ = static_cast<int>(history_.size());
    input_->clear();
    session().sendRaw(text.toStdString());
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Example: history [a,b] with position 2. Up shows b (1), Up shows a (0), and a third Up
        // is not consumed. Down then shows b (1), then an empty line (2), and after that it is not
        // consumed either.
        if (k->key() == Qt::Key_Up && historyPos_ > 0) {
            input_->setText(history_.at(--historyPos_));
            return true;
        }
        if (k->key() == Qt::Key_Down && historyPos_ < history_.size()) {
            ++historyPos_;
            input_->setText(historyPos_ < history_.size() ? history_.at(historyPos_) : QString());
            return true;
        }
    }
    if (watched == display_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only records the word and does not consume the event, so the default context menu still
        // opens afterwards.
        if (m->button() == Qt::RightButton) {
            const QTextCursor c = display_->cursorForPosition(m->pos());
            const std::string line = c.block().text().toStdString();
            clickedWord_ =
                QString::fromStdString(wordAt(line, static_cast<std::size_t>(c.positionInBlock())));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ConsoleWindow::takeClickedWord() {
    // Hands the word out once and clears it, so a later command does not reuse an old click.
    return std::exchange(clickedWord_, QString());
}

void ConsoleWindow::onChallenge(const QString& name, const QString& text) {
    // Not modal: the console keeps reading while the user decides.
    auto* box =
        new QMessageBox(QMessageBox::Question, tr("Challenge"), text, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* accept = box->addButton(tr("&Accept"), QMessageBox::AcceptRole);
    QPushButton* decline = box->addButton(tr("&Decline"), QMessageBox::RejectRole);
    QPushButton* all = box->addButton(tr("Decline &All"), QMessageBox::DestructiveRole);
    // The buttons are told apart by their pointers. Closing the box any other way sends nothing to
    // the server.
    connect(box, &QMessageBox::buttonClicked, this,
            [this, name, accept, decline, all](QAbstractButton* b) {
                if (b == accept)
                    session().accept(name.toStdString());
                else if (b == decline)
                    session().decline(name.toStdString());
                else if (b == all)
                    session().sendCommand("decline all");
            });
    box->open();
}

void ConsoleWindow::updateTitle(int state) {
    const auto& p = session().profile();
    static const char* kType[] = {"Internet Console", "Direct Client", "Direct Server"};
    // A direct server shows only its port. The other types show host:port.
    const QString where = p.type == DIRECT_SERVER
                              ? tr("port %1").arg(p.port)
                              : QString::fromStdString(p.host) + ":" + QString::number(p.port);
    setWindowTitle(
        QString("%1 - %2").arg(tr(kType[p.type >= 0 && p.type <= 2 ? p.type : 0]), where));
    static const char* kState[] = {"Not connected", "Connecting", "Connected", "", "Listening"};
    // A state outside 0..4 shows "Not connected", and state 3 shows an empty text. The telnet
    // warning is added only for server clients.
    status_->setText(tr(kState[state >= 0 && state <= 4 ? state : 0]) +
                     (p.type == SERVER_CLIENT ? tr(" (telnet: not encrypted)") : QString()));
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // Only Connected asks for confirmation; Listening and Connecting close at once. The first
    // close is ignored, and after Yes closeConfirmed_ lets the next close through.
    if (connection_->socketState() == Connection::Connected && !closeConfirmed_) {
        event->ignore();
        auto* box = new QMessageBox(
            QMessageBox::Question, windowTitle(),
            tr("There is an active connection to a chess server. Close the internet console?"),
            QMessageBox::Yes | QMessageBox::No, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int r) {
            if (r != QMessageBox::Yes) return;
            closeConfirmed_ = true;
            // The window may sit in a sub-window of the frame: close that.
            if (parentWidget())
                parentWidget()->close();
            else
                close();
        });
        box->open();
        return;
    }
    // The live profile is saved, not the one given to the constructor. A failure is only logged,
    // because the window is going away.
    connection_->disconnectFromServer();
    if (!profileFile_.empty() && saveProfile(profileFile_, session().profile()) != S_OK)
        qWarning("The console settings could not be saved to %s", profileFile_.c_str());
    event->accept();
}

}  // namespace zw::ics
