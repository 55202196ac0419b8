/*
 * Drives one GameController and its EngineHost on behalf of an automation client. The constructor
 * turns the controller's signals into numbered client events fired through events_. The methods
 * check their arguments, refuse changes to the game while an analysis walks it, call the
 * controller and answer with a Status, where S_FALSE mostly means the request did not apply. Draw
 * offers, resignations and game ends are reported to the user through show, which strips control
 * characters from client text. The file-local helpers split FEN strings into whitespace-separated
 * fields and compare them.
 */
#include "zw/automation/controller_automation.h"

#include <sstream>
#include <system_error>

#include "zw/analysis/game_analysis.h"
#include "zw/controller/chess_message.h"
#include "zw/controller/game_record_io.h"
#include "zw/engine/engine_records.h"

namespace zw {

namespace {

constexpr int kMsgOfferedDraw = 7093;
constexpr int kMsgDrawAccepted = 7085;
constexpr int kMsgDrawDenied = 7083;
constexpr int kMsgPlain = 100;

// Splits on any whitespace, so an empty or blank string gives no fields.
std::vector<std::string> fenFields(const std::string& fen) {
    std::istringstream in(fen);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// Returns 0 for White and 1 for Black. Anything but a second field of "b", including a missing
// second field, counts as White.
int sideOf(const std::string& fen) {
    const auto f = fenFields(fen);
    return f.size() > 1 && f[1] == "b" ? 1 : 0;
}

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}

}  // namespace

// Index 0 is unused, and any id outside 1 to 7 gets an empty name instead of a table read.
std::string controllerEventName(DispId id) {
    static const char* const names[] = {
        "",           "DoMove",      "NewGame",    "SetPosition", "EndAnalizeGame",
        "OnTakeBack", "AsyncResult", "OnGameEnded"};
    return id >= 1 && id <= 7 ? names[id] : std::string();
}

// Drops every control byte other than newline and tab, and DEL as well, then cuts the text to
// kClientTextCap bytes.
std::string plainClientText(const std::string& text) {
    std::string out;
    out.reserve(std::min(text.size(), kClientTextCap));
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\n' && c != '\t') continue;
        if (c == 0x7f) continue;
        out.push_back(static_cast<char>(c));
    }
    // The cut moves back over UTF-8 continuation bytes. If the byte at the cap is the second byte
    // of a two-byte character, the cut lands on its first byte and the whole character goes, so
    // the result can be a few bytes shorter than the cap.
    if (out.size() > kClientTextCap) {
        std::size_t cut = kClientTextCap;
        // Do not leave half a UTF-8 sequence behind.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

// Compares only placement, side to move and castling rights, so positions that differ only in en
// passant square or move counters match. Strings with fewer than three fields never match.
bool samePosition(const std::string& fenA, const std::string& fenB) {
    const auto a = fenFields(fenA), b = fenFields(fenB);
    if (a.size() < 3 || b.size() < 3) return false;
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

ControllerAutomation::ControllerAutomation(GameController& controller, EngineHost& host,
                                           QObject* parent)
    : QObject(parent), ctl_(controller), host_(host) {
    connect(&ctl_, &GameController::moveEvent, this, [this](const QString& move) {
        events_.fire(EVENT_DO_MOVE, {Variant(move.toStdString())});
    });
    connect(&ctl_, &GameController::newGameEvent, this,
            [this] { events_.fire(EVENT_NEW_GAME, {}); });
    // The expected flag travels as 1 or 0, after the score and the line.
    connect(&ctl_, &GameController::asyncResult, this,
            [this](int score, const QString& line, bool expected) {
                events_.fire(EVENT_ASYNC_RESULT,
                             {Variant(std::int32_t{score}), Variant(line.toStdString()),
                              Variant(std::int32_t{expected ? 1 : 0})});
            });
    connect(&ctl_, &GameController::gameEnded, this, [this](int result) {
        // The result is sent to clients as a 16-bit value.
        events_.fire(EVENT_ON_GAME_ENDED, {Variant(static_cast<std::int16_t>(result))});
    });
    // Analyses started elsewhere (the Analysis menu); our own report after their log.
    connect(&ctl_, &GameController::endAnalizeGame, this, [this](bool cancelled) {
        // A job started by analyseGame reports from its own finished handler once its log is
        // written, so this handler stays silent to avoid a second event.
        if (analysisJob()) return;
        emit analysisEnded(cancelled);
        events_.fire(EVENT_END_ANALYZE_GAME, {Variant(cancelled)});
    });
}

bool ControllerAutomation::gameLocked() const {
    // An analysis walks the game by its entries: a changed game would send it astray.
    return ctl_.hasState(STATE_ANALYZING | STATE_POSITION_ANALYSIS);
}

// While an analyseGame job runs, stopping means cancelling that job, and moveNow and wait then
// have no effect.
bool ControllerAutomation::stopCompute(bool moveNow, bool wait) {
    if (auto* job = analysisJob()) {
        job->cancel();
        return true;
    }
    return ctl_.stopCompute(moveNow, wait);
}

void ControllerAutomation::show(int type, const std::string& text) {
    frame_->showMessage(makeChessMessage(type, 0, 0, plainClientText(text)));
}

std::int32_t ControllerAutomation::moveIndex() const {
    // -1 stands for the position before the first move. It is also what comes back if the game
    // does not set the index.
    std::int32_t ix = -1;
    ctl_.game()->get_CurrentMoveIndex(&ix);
    return ix;
}

Status ControllerAutomation::setMoveIndex(std::int32_t index) {
    if (gameLocked()) return E_FAIL;
    std::int32_t count = 0;
    ctl_.game()->Count(&count);
    // Valid indices run from -1 to count - 1, for example -1 to 9 for ten entries. Asking for the
    // current index is a no-op.
    if (index < -1 || index >= count) return E_INVALIDARG;
    if (index == moveIndex()) return S_OK;
    return ctl_.goToMove(index) ? S_OK : E_INVALIDARG;
}

// Accepts relative names only, and level_ is set only when the loader accepts the file.
Status ControllerAutomation::setLevel(const std::string& relativeName) {
    if (!levelLoader_ || levelRoots_.empty()) return E_NOTIMPL;
    const std::filesystem::path rel(relativeName);
    if (relativeName.empty() || rel.is_absolute()) return E_INVALIDARG;
    // Roots are tried in order and the first one holding a regular file wins. A root that cannot
    // be resolved, or lacks the file, is skipped.
    for (const auto& root : levelRoots_) {
        std::error_code ec;
        const auto base = std::filesystem::weakly_canonical(root, ec);
        if (ec) continue;
        const auto file = std::filesystem::weakly_canonical(base / rel, ec);
        if (ec) continue;
        // Symbolic links and ".." must not lead out of the root.
        const auto inside = file.lexically_relative(base);
        // A name such as "../x" resolves outside the root and ends the whole search with
        // E_ACCESSDENIED instead of trying later roots.
        if (inside.empty() || *inside.begin() == "..") return E_ACCESSDENIED;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        const Status s = levelLoader_(file);
        // Stored as the path under its root with forward slashes, whichever root held it.
        if (s == S_OK) level_ = inside.generic_string();
        return s;
    }
    return E_INVALIDARG;  // no such level in any root
}

bool ControllerAutomation::doMove(const std::string& move) {
    if (gameLocked()) return false;
    // As a board move without a sending view: the engine answers when it is to move.
    return ctl_.userMove(move, nullptr) == 0;
}

bool ControllerAutomation::newGame() {
    if (gameLocked()) return false;
    ctl_.newGame();
    return true;
}

Status ControllerAutomation::setPlayMode(std::int32_t white, std::int32_t black) {
    // Modes outside MODE_PLAYER to MODE_REMOTE give S_FALSE, and so does a refusal by the
    // controller, so the caller only learns that nothing changed.
    if (!inRange(white, MODE_PLAYER, MODE_REMOTE) || !inRange(black, MODE_PLAYER, MODE_REMOTE))
        return S_FALSE;
    return ctl_.setPlayMode(white, black) == 0 ? S_OK : S_FALSE;
}

void ControllerAutomation::getPlayMode(std::int32_t* white, std::int32_t* black) const {
    if (white) *white = ctl_.whiteMode();
    if (black) *black = ctl_.blackMode();
}

Status ControllerAutomation::doMove2(const std::string& move, const std::string& positionAfter) {
    if (gameLocked()) return E_FAIL;
    // At least four fields are required of the position the client sends.
    if (fenFields(positionAfter).size() < 4) return E_INVALIDARG;
    const std::string before = fen();
    // A position already on the board is accepted without making a move.
    if (samePosition(before, positionAfter)) return S_OK;
    // The move is tried only when it would hand over the turn, and it counts only if the board
    // then matches positionAfter. Any pending draw offer lapses with the move.
    if (sideOf(before) != sideOf(positionAfter) && ctl_.remoteMove(move, {}) == 0 &&
        samePosition(fen(), positionAfter)) {
        ctl_.declineDraw();
        return S_OK;
    }
    // A single move does not reach the remote side's position: take that position.
    if (!ctl_.loadPosition(positionAfter)) return E_INVALIDARG;
    ctl_.declineDraw();
    // Loading a position does not wake the engine, so it is started here when the new position
    // leaves it to move.
    if (ctl_.engineToMove() && !isComputing()) ctl_.startCompute(true);
    return S_OK;
}

// If exactly one colour is Remote, that colour is the remote side. With none or two Remote
// colours, the side to move is taken.
int ControllerAutomation::remoteSide() const {
    const bool w = ctl_.whiteMode() == MODE_REMOTE, b = ctl_.blackMode() == MODE_REMOTE;
    if (w != b) return w ? 0 : 1;
    return ctl_.sideToMove();
}

Status ControllerAutomation::offerDraw() {
    const int side = ctl_.sideToMove();
    const int mode = side == 0 ? ctl_.whiteMode() : ctl_.blackMode();
    // Only the Remote side may offer a draw, and only on its own turn.
    if (mode != MODE_REMOTE) return S_FALSE;
    const int other = side == 0 ? ctl_.blackMode() : ctl_.whiteMode();
    if (other == MODE_COMPUTER) {
        // Scores are from White's view; the engine plays the other colour.
        const int engineScore = side == 0 ? -ctl_.lastScore() : ctl_.lastScore();
        ctl_.remoteOffersDraw();
        // The engine accepts after move index 29 when its own score is below 50. For example, with
        // Remote as White and lastScore 80, the engine's score is -80, so at index 30 the draw is
        // accepted.
        if (moveIndex() > 29 && engineScore < 50) {
            ctl_.acceptDraw();
            show(kMsgDrawAccepted);
        } else {
            ctl_.declineDraw();
            show(kMsgDrawDenied);
        }
        return S_OK;
    }
    // Against a human or another Remote player, the offer stands and the user is told.
    ctl_.remoteOffersDraw();
    show(kMsgOfferedDraw);
    return S_OK;
}

Status ControllerAutomation::acceptDraw() {
    if (!ctl_.acceptDraw()) return S_FALSE;
    show(kMsgDrawAccepted);
    return S_OK;
}

Status ControllerAutomation::declineDraw() {
    // Without a pending offer, nothing is declined and S_FALSE is returned.
    if (!ctl_.drawOffered()) return S_FALSE;
    ctl_.declineDraw();
    show(kMsgDrawDenied);
    return S_OK;
}

Status ControllerAutomation::resign() {
    // The Remote side gives up, whichever colour is to move; the winner is told
    // unless it is the engine.
    const int loser = remoteSide();
    const int winnerMode = loser == 0 ? ctl_.blackMode() : ctl_.whiteMode();
    // The result is read before and after because resign reports nothing itself. An unchanged
    // result, such as in a game already over, gives S_FALSE.
    std::int16_t before = 0;
    ctl_.game()->get_Result(&before);
    ctl_.resign(loser);
    std::int16_t after = 0;
    ctl_.game()->get_Result(&after);
    if (after == before) return S_FALSE;
    if (winnerMode != MODE_COMPUTER) show(kMsgPlain, "Tegenstander geeft op !");
    return S_OK;
}

void ControllerAutomation::showMessage(const std::string& text) {
    show(kMsgPlain, text);
}

Status ControllerAutomation::gameEnded(std::int32_t result) {
    if (!inRange(result, RESULT_NONE, RESULT_DRAWN)) return S_FALSE;
    const bool offered = ctl_.drawOffered();
    // A drawn result while an offer is pending is shown as the offer being accepted. The offer is
    // cleared before endGame.
    if (offered && result == RESULT_DRAWN) ctl_.declineDraw();
    ctl_.endGame(result);
    if (offered && result == RESULT_DRAWN) show(kMsgDrawAccepted);
    return S_OK;
}

Status ControllerAutomation::gameEndedEx(std::int32_t result, const std::string& reason) {
    if (!inRange(result, RESULT_NONE, RESULT_DRAWN)) return S_FALSE;
    // Any pending offer is cleared whatever the result, and the client's reason is shown after
    // stripping.
    ctl_.declineDraw();
    ctl_.endGame(result);
    show(kMsgPlain, reason);
    return S_OK;
}

Status ControllerAutomation::rotateBoard(std::int32_t color) {
    if (!inRange(color, 0, 1)) return S_FALSE;
    // Without a rotator, the colour is still checked and S_OK is returned.
    if (rotator_) rotator_(color);
    return S_OK;
}

std::int32_t ControllerAutomation::clock(std::int32_t color) const {
    CLOCKS c{};
    // A bad colour and a failed clock read both give 0, which a client cannot tell apart from an
    // empty clock.
    if (!inRange(color, 0, 1) || host_.getClocks(&c) != S_OK) return 0;
    return color == 0 ? c.wtime : c.btime;
}

Status ControllerAutomation::setClock(std::int32_t color, std::int32_t ms) {
    if (!inRange(color, 0, 1)) return S_FALSE;
    if (ms < 0) return E_INVALIDARG;
    CLOCKS c{};
    // Reading first keeps the other colour's time as the host holds it. Command 1 or 2 picks the
    // colour being set.
    host_.getClocks(&c);
    c.Command = color == 0 ? 1 : 2;
    (color == 0 ? c.wtime : c.btime) = ms;
    const Status s = host_.putClocks(c);
    if (failed(s)) return s;
    // The new time is stored in the controller only after the host has taken it.
    ctl_.storeClocks();
    // The clock displays redraw as after the clocks dialog.
    ctl_.notifyViews(VIEW_CLOCKS);
    return S_OK;
}

std::string ControllerAutomation::fen() const {
    std::string out;
    ctl_.game()->get_Position(&out);
    return out;
}

std::string ControllerAutomation::pgn() const {
    std::string out;
    ctl_.game()->get_PGN(&out);
    return out;
}

Status ControllerAutomation::setPgn(const std::string& pgn) {
    if (gameLocked()) return E_FAIL;
    // Read into a fresh game so that a text that fails leaves the current game whole.
    ComPtr<IPartitur4> game = createGame();
    if (!game) return E_FAIL;
    const Status s = game->put_PGN(pgn);
    if (failed(s)) return s;
    // The game is swapped only for text that reads, and the controller's status is returned.
    return ctl_.replaceGame(std::move(game));
}

}  // namespace zw
