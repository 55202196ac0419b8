/*
 * Shows one game session in a widget and runs the game commands for it. The session reports
 * changes through onChanged, which calls refresh. refresh rewrites the player and engine header
 * line and the text view, then emits changed. Each command is first checked against commandUi.
 * Copy, paste, players, level and clocks are handled here, and every other command goes to
 * shell::runGameCommand with prompts_, which turns its questions into message boxes. Optional
 * static hooks supply the views and the level and clocks dialogs.
 */
#include "game_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "zw/shell/string_table.h"

namespace zw::frame {
namespace {

// Fetches a text from the shared string table by its number, as a QString.
QString uiText(int id) {
    return QString::fromStdString(shell::strings().text(id));
}

// Answers the shell's prompts with modal message boxes over the window.
class MessagePrompts : public shell::Prompts {
  public:
    explicit MessagePrompts(QWidget* parent) : parent_(parent) {}
    // Only ever reached from a menu or key the user chose: a modal question is
    // expected there.
    bool confirm(int textId) override {
        // Only a Yes answer counts as confirmation; closing the box counts as No.
        return QMessageBox::question(parent_, QApplication::applicationDisplayName(),
                                     uiText(textId)) == QMessageBox::Yes;
    }
    void inform(int textId) override {
        QMessageBox::information(parent_, QApplication::applicationDisplayName(), uiText(textId));
    }

  private:
    QWidget* parent_;
};

}  // namespace

// Hooks that are empty until some other code assigns them. While empty, each window uses its
// fallback.
std::function<void(GameWindow&)> GameWindow::clocksDialog;
std::function<void(GameWindow&)> GameWindow::levelDialog;
std::function<QWidget*(GameWindow&)> GameWindow::viewFactory;

GameWindow::GameWindow(std::unique_ptr<shell::GameSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), prompts_(new MessagePrompts(this)) {
    setObjectName(LAYOUT_NAME);
    setWindowTitle(uiText(57344));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Placeholder until the board and move list views arrive: the game as text.
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);
    // When the factory returns a widget, view_ stays null and refresh skips the text view.
    views_ = viewFactory ? viewFactory(*this) : nullptr;
    if (views_) {
        layout->addWidget(views_, 1);
    } else {
        view_ = new QPlainTextEdit(this);
        view_->setReadOnly(true);
        view_->setFont(QFont(QStringLiteral("monospace")));
        layout->addWidget(view_, 1);
    }
    // From here on every change the session reports redraws this window. The call after it fills
    // in the starting state.
    session_->onChanged = [this] { refresh(); };
    refresh();
}

GameWindow::~GameWindow() {
    // Clearing the callback keeps the session from calling refresh on a window that is being
    // destroyed.
    session_->onChanged = nullptr;
    // The views talk to the session's controller until they are gone.
    delete views_;
}

void GameWindow::refresh() {
    const shell::GameCommandState s = session_->commandState();
    static const char* modes[] = {"Player", "Computer", "Remote"};
    // Mode numbers 0 to 2 map to the names in modes. Any other value shows as "?".
    auto mode = [](int m) { return m >= 0 && m <= 2 ? modes[m] : "?"; };
    QString engine = QString::fromStdString(session_->engineName());
    title_->setText(QStringLiteral("White: %1   Black: %2   Engine: %3")
                        .arg(QLatin1String(mode(s.whiteMode)), QLatin1String(mode(s.blackMode)),
                             engine.isEmpty() ? QStringLiteral("-") : engine));
    if (view_) view_->setPlainText(QString::fromStdString(session_->pgn()));
    // changed is emitted after every refresh, including the first one during construction, before
    // a connection can exist.
    emit changed();
}

shell::CommandUi GameWindow::commandUi(int id) const {
    shell::GameCommandState s = session_->commandState();
    // The clipboard is read only for Paste, because no other command's state depends on it.
    if (id == shell::cmd::Paste) {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        s.clipboardHasGame = mime && mime->hasFormat(QLatin1String(GAME_MIME_TYPE));
        s.clipboardHasText = mime && mime->hasText();
    }
    return shell::gameCommandUi(id, s);
}

void GameWindow::runCommand(int id) {
    using namespace shell;
    const CommandUi ui = commandUi(id);
    // A command the rule knows and reports as disabled is ignored. An unknown command still goes
    // on to the runner.
    if (ui.known && !ui.enabled) return;
    switch (id) {
        case cmd::CopyGame:
            copyGame();
            return;
        case cmd::Paste:
            paste();
            return;
        case cmd::Players:
            players();
            return;
        case cmd::Level:
            if (levelDialog)
                levelDialog(*this);
            else
                QMessageBox::information(this, uiText(57344),
                                         QStringLiteral("Levels: not available yet."));
            return;
        case cmd::Clocks:
            if (clocksDialog)
                clocksDialog(*this);
            else
                QMessageBox::information(this, uiText(57344),
                                         QStringLiteral("Clocks: not available yet."));
            return;
        default:
            break;
    }
    // Everything not handled above goes to the shell's runner, which asks its questions through
    // prompts_.
    Status s = runGameCommand(*session_, id, *prompts_);
    // E_NOTIMPL fails without a warning. Other failures show the status as eight hex digits, so
    // status 0x1F shows as "0000001f".
    if (failed(s) && s != E_NOTIMPL)
        QMessageBox::warning(this, uiText(57344),
                             QStringLiteral("The command failed (0x%1).")
                                 .arg(static_cast<quint32>(s), 8, 16, QLatin1Char('0')));
    refresh();
}

void GameWindow::copyGame() {
    // The clipboard takes ownership of the mime data in setMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    const std::string raw = session_->rawGame();
    if (!raw.empty()) {
        QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
        // Adds the four zero bytes that the game format requires. An empty record leaves out the
        // game format and copies only the PGN text.
        bytes.append(4, '\0');
        mime->setData(QLatin1String(GAME_MIME_TYPE), bytes);
    }
    mime->setText(QString::fromStdString(session_->pgn()));
    QApplication::clipboard()->setMimeData(mime);
}

void GameWindow::paste() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return;
    Status s = S_OK;
    // The game format wins over plain text. The four trailing bytes are cut off before the record
    // goes to the session.
    if (mime->hasFormat(QLatin1String(GAME_MIME_TYPE))) {
        QByteArray bytes = mime->data(QLatin1String(GAME_MIME_TYPE));
        if (bytes.size() >= 4) bytes.chop(4);
        s = session_->setRawGame(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else if (mime->hasText()) {
        s = shell::pasteText(*session_, mime->text().toStdString()).status;
    }
    // A clipboard with neither format leaves s at S_OK, so the window just refreshes.
    if (failed(s))
        QMessageBox::warning(this, uiText(57344),
                             QStringLiteral("The clipboard could not be pasted (0x%1).")
                                 .arg(static_cast<quint32>(s), 8, 16, QLatin1Char('0')));
    refresh();
}

void GameWindow::players() {
    const shell::GameCommandState st = session_->commandState();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PlayersDialog"));
    dialog.setWindowTitle(QStringLiteral("Players"));
    auto* form = new QFormLayout(&dialog);
    auto makeCombo = [&](int mode) {
        auto* box = new QComboBox(&dialog);
        // The items follow the mode numbering used in refresh: 0 Player, 1 Computer, 2 Remote.
        box->addItems(
            {QStringLiteral("Player"), QStringLiteral("Computer"), QStringLiteral("Remote")});
        box->setCurrentIndex(mode);
        return box;
    };
    QComboBox* white = makeCombo(st.whiteMode);
    QComboBox* black = makeCombo(st.blackMode);
    form->addRow(QStringLiteral("&White:"), white);
    form->addRow(QStringLiteral("&Black:"), black);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* swap = buttons->addButton(QStringLiteral("&Swap"), QDialogButtonBox::ActionRole);
    QObject::connect(swap, &QPushButton::clicked, &dialog, [white, black] {
        const int w = white->currentIndex();
        white->setCurrentIndex(black->currentIndex());
        black->setCurrentIndex(w);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel leaves the play modes as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    session_->setPlayModes(white->currentIndex(), black->currentIndex());
    const shell::GameCommandState now = session_->commandState();
    // now is read once, before this command runs, so the computing checks below use that state.
    // The analysis-mode command runs only while a computer player is present and analysis mode is
    // on.
    if (now.anyMode(shell::Computer) && now.analysisMode)
        session_->execute(shell::cmd::AnalysisMode);
    // The engine starts when the side to move is a computer that is not computing yet, and stops
    // when the side to move is not a computer but computing is still running.
    if (now.sideToMoveMode() == shell::Computer && !now.computing())
        session_->startCompute();
    else if (now.sideToMoveMode() != shell::Computer && now.computing())
        session_->stopCompute();
    refresh();
}

}  // namespace zw::frame
