/*
 * Puts the game controller and its open databases on D-Bus. ControllerAdaptor forwards each bus
 * method to ControllerAutomation, first rejecting arguments that do not fit a 16-bit short, and
 * turns failure statuses into bus error replies through QDBusContext; DatabaseAdaptor does the
 * same for one database, taking its error text from that database. ControllerAdaptor emits the
 * standard PropertiesChanged signal whenever the controller reports a move, a new game, a game end
 * or an async result, and again after a successful move-index change or game analysis.
 * EventsAdaptor relays the controller's and automation's signals as bus signals, converting
 * booleans to 1 or 0.
 */
#include "dbus_adaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <limits>

#include "zw/status_error.h"

namespace zw {

namespace {
// Must match the interface name declared on ControllerAdaptor, since PropertiesChanged names the
// interface whose properties changed.
const QString kInterface = QStringLiteral("org.velmora.Zugwerk6.Controller1");
const QString kFailed = QStringLiteral("org.velmora.Zugwerk6.Error.Failed");
// Argument errors use the standard bus error name, so clients can handle them like any other
// invalid-argument reply.
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The bus error of a failure: its name and "0xSTATUS: text".
std::pair<QString, QString> busError(Status s, const std::string& text) {
    // The status is printed as eight zero-padded lower-case hex digits of its unsigned bit
    // pattern, e.g. -1 becomes "0xffffffff: " followed by statusText(-1) when no text is given.
    const QString message = QStringLiteral("0x%1: %2")
                                .arg(static_cast<quint32>(s), 8, 16, QLatin1Char('0'))
                                .arg(QString::fromStdString(text.empty() ? statusText(s) : text));
    // Only E_INVALIDARG maps to the standard name; every other failure gets the application's
    // generic failure name.
    return {s == E_INVALIDARG ? kInvalidArgs : kFailed, message};
}
}  // namespace

ControllerAdaptor::ControllerAdaptor(ControllerAutomation& automation, QString busName,
                                     QString path)
    : a_(automation), busName_(std::move(busName)), path_(std::move(path)) {
    // One lambda serves all four connections; each controller event re-sends the current property
    // values.
    const auto changed = [this] { propertiesChanged(); };
    auto& ctl = a_.controller();
    connect(&ctl, &GameController::moveEvent, this, changed);
    connect(&ctl, &GameController::newGameEvent, this, changed);
    connect(&ctl, &GameController::gameEnded, this, changed);
    connect(&ctl, &GameController::asyncResult, this, changed);
}

void ControllerAdaptor::propertiesChanged() {
    // Only FEN, MoveIndex and IsComputing are sent with values; PGN is listed as invalidated, so
    // clients must read it again, and the other properties are not announced.
    QVariantMap values{{QStringLiteral("FEN"), fen()},
                       {QStringLiteral("MoveIndex"), moveIndex()},
                       {QStringLiteral("IsComputing"), isComputing()}};
    QDBusMessage m =
        QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    m << kInterface << values << QStringList{QStringLiteral("PGN")};
    // Sent on the connection named busName_, the one this object is registered on, not on the
    // default session bus.
    QDBusConnection(busName_).send(m);
}

bool ControllerAdaptor::fail(Status s) {
    // E_FAIL while a game analysis holds the game gets a text saying how to end it; every other
    // status passes an empty text, so busError falls back to statusText.
    return fail(s, s == E_FAIL && a_.gameLocked()
                       ? "A game analysis is running; StopCompute cancels it."
                       : std::string());
}

bool ControllerAdaptor::fail(Status s, const std::string& text) {
    // Success statuses, S_FALSE included, return false so the caller carries on.
    if (!failed(s)) return false;
    // Called in process, there is no bus message to answer; the true result alone reports the
    // failure.
    if (calledFromDBus()) {
        const auto [name, message] = busError(s, text);
        // After sendErrorReply QtDBus sends this error in place of a reply, and the method's own
        // return value is dropped.
        sendErrorReply(name, message);
    }
    return true;
}

// Accepts -32768 to 32767; e.g. 65536 or 70000 return true and, from the bus, answer InvalidArgs.
bool ControllerAdaptor::outOfShort(int v) {
    if (v >= std::numeric_limits<std::int16_t>::min() &&
        v <= std::numeric_limits<std::int16_t>::max())
        return false;
    if (calledFromDBus()) sendErrorReply(kInvalidArgs, QStringLiteral("value out of range"));
    return true;
}

void ControllerAdaptor::SetMoveIndex(int index) {
    // Properties are announced only when the index actually changed.
    if (!fail(a_.setMoveIndex(index))) propertiesChanged();
}
void ControllerAdaptor::SetLevel(const QString& name) {
    fail(a_.setLevel(name.toStdString()));
}
void ControllerAdaptor::SetPGN(const QString& text) {
    fail(a_.setPgn(text.toStdString()));
}

// The boolean result of the move goes back as it is; a refused move is false, not a bus error.
bool ControllerAdaptor::DoMove(const QString& move) {
    return a_.doMove(move.toStdString());
}
int ControllerAdaptor::AnalyseGame(int from, int to, int who, int extra, int flags, int seconds,
                                   const QString& logFile) {
    // Only the four short-sized arguments are range-checked here; flags, seconds and the log file
    // are checked by the automation, whose lastError text becomes the error message.
    if (outOfShort(from) || outOfShort(to) || outOfShort(who) || outOfShort(extra)) return 0;
    const Status s = a_.analyseGame(from, to, who, extra, flags, seconds, logFile.toStdString());
    if (fail(s, a_.lastError())) return 0;
    propertiesChanged();
    // A success status (S_OK or another non-failing code) is returned to the caller as a plain
    // int.
    return s;
}

bool ControllerAdaptor::StartCompute(bool expectMove) {
    return a_.startCompute(expectMove);
}
bool ControllerAdaptor::StopCompute(bool moveNow, bool wait) {
    return a_.stopCompute(moveNow, wait);
}
bool ControllerAdaptor::NewGame() {
    return a_.newGame();
}

// The automation's status is returned as is; the tests show modes outside its range answer
// S_FALSE, which is not a bus error.
int ControllerAdaptor::SetPlayMode(int white, int black) {
    if (outOfShort(white) || outOfShort(black)) return 0;
    return a_.setPlayMode(white, black);
}

// The non-const reference makes black a second output argument on the bus; White's mode is the
// return value.
int ControllerAdaptor::GetPlayMode(int& black) {
    std::int32_t w = 0, b = 0;
    a_.getPlayMode(&w, &b);
    black = b;
    return w;
}

int ControllerAdaptor::DoMove2(const QString& move, const QString& position) {
    const Status s = a_.doMove2(move.toStdString(), position.toStdString());
    // A failing status becomes a bus error and the return value 0; success returns the status
    // itself.
    return fail(s) ? 0 : s;
}

// The draw and resignation members return their status as a plain int and never send an error
// reply; S_FALSE marks a request that did not apply.
int ControllerAdaptor::OfferDraw() {
    return a_.offerDraw();
}
int ControllerAdaptor::AcceptDraw() {
    return a_.acceptDraw();
}
int ControllerAdaptor::Resign() {
    return a_.resign();
}
int ControllerAdaptor::DeclineDraw() {
    return a_.declineDraw();
}

// The flags and modal arguments are ignored, and the answer is always 0.
int ControllerAdaptor::ShowMessage(const QString& text, int, bool) {
    a_.showMessage(text.toStdString());
    return 0;
}

int ControllerAdaptor::GameEnded(int result) {
    if (outOfShort(result)) return 0;
    return a_.gameEnded(result);
}

int ControllerAdaptor::GameEndedEx(int result, const QString& reason) {
    if (outOfShort(result)) return 0;
    return a_.gameEndedEx(result, reason.toStdString());
}

void ControllerAdaptor::UpdateGameDetails() {
    a_.updateGameDetails();
}

// The automation fills s only on some paths; a missing database with a success status is reported
// as E_FAIL.
QDBusObjectPath ControllerAdaptor::OpenDatabase(const QString& path) {
    Status s = S_OK;
    DatabaseAutomation* db = a_.openDatabase(path.toStdString(), s);
    // A database that opened but has no bus path is useless to a bus client, so it is reported as
    // a failure too.
    if (!db || db->busPath.isEmpty()) {
        fail(failed(s) ? s : E_FAIL, db ? "The database is not on the bus." : a_.lastError());
        // "/" stands for no object, since an object path cannot be empty.
        return QDBusObjectPath(QStringLiteral("/"));
    }
    return QDBusObjectPath(db->busPath);
}

// The text comes from the database's own error; when that is empty, busError uses the status text.
bool DatabaseAdaptor::fail(Status s) {
    if (!failed(s)) return false;
    if (calledFromDBus()) {
        const auto [name, message] = busError(s, db_.error());
        sendErrorReply(name, message);
    }
    return true;
}

// The key list is ignored; a failing search answers 0 as well as the error reply.
uint DatabaseAdaptor::FindFirstGame(const QString&) {
    std::uint32_t p = 0;
    return fail(db_.findFirst(p)) ? 0 : p;
}

uint DatabaseAdaptor::FindNextGame(const QString&, uint after) {
    std::uint32_t p = 0;
    return fail(db_.findNext(after, p)) ? 0 : p;
}

// A failure answers an empty string alongside the error reply.
QString DatabaseAdaptor::LoadGame(uint pointer) {
    std::string pgn;
    return fail(db_.loadGame(pointer, pgn)) ? QString() : QString::fromStdString(pgn);
}

// 0 on failure, else the pointer the game was stored at.
uint DatabaseAdaptor::SaveGame(uint pointer, const QString& pgn) {
    std::uint32_t written = 0;
    return fail(db_.saveGame(pointer, pgn.toStdString(), written)) ? 0 : written;
}

void DatabaseAdaptor::DeleteGame(uint pointer) {
    fail(db_.deleteGame(pointer));
}

void DatabaseAdaptor::Save() {
    fail(db_.save());
}

int ControllerAdaptor::RotateBoard(int color) {
    if (outOfShort(color)) return 0;
    return a_.rotateBoard(color);
}

int ControllerAdaptor::GetClock(int color) {
    if (outOfShort(color)) return 0;
    return a_.clock(color);
}

int ControllerAdaptor::SetClock(int color, int ms) {
    if (outOfShort(color)) return 0;
    // Only the colour is range-checked here; the automation refuses a negative time with
    // E_INVALIDARG.
    const Status s = a_.setClock(color, ms);
    return fail(s) ? 0 : s;
}

// Signals with matching arguments connect straight to the bus signals; the async result's and the
// analysis end's booleans are sent as 1 or 0.
EventsAdaptor::EventsAdaptor(QObject* owner, ControllerAutomation& automation)
    : QDBusAbstractAdaptor(owner) {
    auto& ctl = automation.controller();
    connect(&ctl, &GameController::moveEvent, this, &EventsAdaptor::DoMove);
    connect(&ctl, &GameController::newGameEvent, this, &EventsAdaptor::NewGame);
    connect(&ctl, &GameController::asyncResult, this,
            [this](int score, const QString& line, bool expected) {
                emit AsyncResult(score, line, expected ? 1 : 0);
            });
    connect(&ctl, &GameController::gameEnded, this, &EventsAdaptor::OnGameEnded);
    connect(&automation, &ControllerAutomation::analysisEnded, this,
            [this](bool cancelled) { emit EndAnalizeGame(cancelled ? 1 : 0); });
}

// Holds only the current game path, set from outside; it starts as "/", the no-object path.
ApplicationAdaptor::ApplicationAdaptor(QObject* owner) : QDBusAbstractAdaptor(owner) {}

}  // namespace zw
