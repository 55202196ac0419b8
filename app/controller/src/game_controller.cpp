/*
 * Runs one game by tying together the game record, the engine host, the attached views, a server
 * session, devices and the opening book. Moves from the board, from a remote side and from the
 * engine all pass through centralMove. It inserts the move into the record, hands it to the
 * engine, forwards it to the server and devices, and decides whether the game has ended. Engine
 * searches are queued by scheduleCompute and started in startSearch after synchronizeEngine brings
 * the engine to the record's current position; their results come back through engineMainLine and
 * processFinalResult. A set of state bits and the ended_ flag decide which of these steps may run,
 * and once ended_ is set centralMove rejects every further move.
 */
#include "zw/controller/game_controller.h"

#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_helpers.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_text.h"
#include "zw/enginehost/error_log.h"
#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"

namespace zw {

// The controller starts out stopped and registers as the host's listener so engine callbacks reach
// it. The search timer is single-shot because armSearchBound starts it again for each search.
GameController::GameController(EngineHost& host, ComPtr<IPartitur4> game, QObject* parent)
    : QObject(parent), host_(host), game_(std::move(game)) {
    state_ = STATE_STOPPED;
    host_.setListener(this);
    searchTimer_.setSingleShot(true);
    connect(&searchTimer_, &QTimer::timeout, this, [this] { searchBoundExpired(); });
    connect(&autoRunTimer_, &QTimer::timeout, this, [this] { autoRunStep(); });
}

// The listener is cleared only while it is still this object, so destroying a controller that
// another one has replaced at the host leaves the current listener in place.
GameController::~GameController() {
    if (host_.listener() == this) host_.setListener(nullptr);
}

// Takes the host's listener role back, so engine callbacks go to this game again.
void GameController::becomeCurrent() {
    host_.setListener(this);
}

// Null views are ignored, but duplicates are not checked, so a view added twice is notified twice.
void GameController::addView(View* view) {
    if (view) views_.push_back(view);
}
void GameController::removeView(View* view) {
    // Removes every occurrence of the view, including duplicates.
    std::erase(views_, view);
}
// A null argument selects the built-in fallback member, so frame_ is never null and is called
// without checks; the server, device and book setters below follow the same rule.
void GameController::setFrame(MainFrame* f) {
    frame_ = f ? f : &nullFrame_;
}
void GameController::setServer(ServerSession* s) {
    server_ = s ? s : &nullServer_;
}
void GameController::setDevices(Devices* d) {
    devices_ = d ? d : &nullDevices_;
}
void GameController::setBook(BookMoves* b) {
    book_ = b ? b : &nullBook_;
}

// The three annotation switches are read only when a general config section exists; without one
// the previous switches stay in force.
void GameController::setSettings(const SettingsRoot* settings, CConfig* config) {
    settings_ = settings;
    config_ = config;
    if (auto* general = config_ ? config_->find<CConfigGeneral>() : nullptr)
        setAnnotationOptions(general->byte(CConfigGeneral::InsertMainline) != 0,
                             general->byte(CConfigGeneral::InsertScoreDepth) != 0,
                             general->byte(CConfigGeneral::InsertTime) != 0);
}

void GameController::setAnnotationOptions(bool mainLine, bool scoreDepth, bool time) {
    insertMainLine_ = mainLine;
    insertScoreDepth_ = scoreDepth;
    insertTime_ = time;
}

// Missing settings and a failed read both give an empty string, so callers cannot tell them apart
// from an empty value.
std::string GameController::settingString(const char* name) const {
    std::string v;
    if (!settings_ || settings_->readString(SETTINGS_SECTION, name, v) != S_OK) return {};
    return v;
}

// std::stoi accepts a numeric prefix, so "12x" yields 12, while "x12" or a value outside int range
// throws and gives the fallback.
int GameController::settingInt(const char* name, int fallback) const {
    const std::string v = settingString(name);
    if (v.empty()) return fallback;
    try {
        return std::stoi(v);
    } catch (...) {
        return fallback;
    }
}

// The sender is skipped because it already shows the change; a null sender means every view is
// notified.
void GameController::updateViews(View* sender, int code, const Hint* hint) {
    // A view may detach itself while being told.
    const auto views = views_;
    for (View* v : views)
        if (v != sender) v->onUpdate(sender, code, hint);
}

void GameController::showMessage(int type, std::int32_t p1, std::int32_t p2,
                                 const std::string& text) {
    const bool anotherOpen = message_.has_value();
    message_ = makeChessMessage(type, p1, p2, text);
    // A message that replaces an open one waits for its reader.
    if (anotherOpen) message_->autoCloseMs = 0;
    frame_->showMessage(*message_);
}

void GameController::log(const std::string& text) {
    logError(text);
}

// Any color value other than 1 counts as side 0, and a failed read leaves c at 0, so the result is
// always a valid index into modes_.
int GameController::sideToMove() const {
    std::int16_t c = 0;
    game_->CurrentColor(&c);
    return c == 1 ? 1 : 0;
}

// While analysing, the engine searches for whichever side is to move, whatever the play modes say.
bool GameController::engineToMove() const {
    return hasState(STATE_ANALYZING) || modes_[sideToMove()] == MODE_COMPUTER;
}

// Gives -1 when the record does not set the index.
std::int32_t GameController::currentIndex() const {
    std::int32_t ix = -1;
    game_->get_CurrentMoveIndex(&ix);
    return ix;
}

// ---- moves ---------------------------------------------------------------------------

int GameController::userMove(const std::string& text, View* sender, bool ctrlHeld) {
    // The draw offer lapses only after a successful move. The follow-up search is queued rather
    // than started, so it begins after the current event has finished.
    clearBits(STATE_STOPPED);
    const int s = playMove(text, sender, ctrlHeld, MoveSource::Board);
    if (s != 0) return s;
    drawOffered_ = false;
    if (engineToMove() && !hasState(STATE_STOPPED) && !ended_) scheduleCompute();
    return 0;
}

// ctrlHeld_ holds the Ctrl state only for the duration of centralMove, which reads it; it is reset
// whether the move succeeds or fails. Clocks are stored and views notified only on success.
int GameController::playMove(const std::string& text, View* sender, bool ctrlHeld,
                             MoveSource source) {
    clearBits(STATE_STOPPED);
    host_.startGame();
    ctrlHeld_ = ctrlHeld;
    const int s = centralMove(text, false, false, source);
    ctrlHeld_ = false;
    if (s != 0) return s;
    storeClocks();
    HintMove hint(text);
    updateViews(sender, VIEW_MOVE, &hint);
    return 0;
}

// Returns 0 on success or a negative status. InsertMove2 returns either an error below zero or the
// index of the inserted move, and the move is then read back from the record in packed form.
int GameController::centralMove(const std::string& text, bool announce, bool animate,
                                MoveSource source) {
    (void)animate;
    if (ended_) return static_cast<int>(E_UNEXPECTED);
    // Only a move made on the board may ask for a new variation (Ctrl held):
    // engines, remote parties and scripts always continue an existing line.
    const bool checkDups = !(source == MoveSource::Board && ctrlHeld_);
    const Status ins = game_->InsertMove2(text, checkDups);
    if (ins < 0) return static_cast<int>(ins);
    const std::int32_t ix = static_cast<std::int32_t>(ins);
    std::int32_t packed = 0;
    if (game_->Moves(ix, &packed) != S_OK) return static_cast<int>(E_FAIL);
    const EVAR move = unpackMove(packed);

    // The mate marker is carried in bits of the target byte of the stored move.
    const bool mates = (move.to & chess::kMateBits) == chess::kMateBits;
    std::int32_t legal = 0;
    // A failing ValidMoves is also treated as no legal reply here.
    const bool stalemate = !mates && (game_->ValidMoves(-1, &legal) != S_OK || legal == 0);

    std::string eco;
    // A new ECO name replaces the stored opening unless the opening is locked, and views hear of
    // it only when the name actually changes.
    if (game_->get_ECOCodeText(&eco) == S_OK && !eco.empty() && !openingLocked_) {
        std::string current;
        game_->get_Opening(&current);
        if (current != eco) {
            game_->put_Opening(eco);
            updateViews(nullptr, VIEW_OPENING);
        }
    }

    int engineStatus = 0;
    if (host_.hasEngine()) {
        MOVES answer{};
        const Status s = host_.doMove(move, &answer);
        if (s == S_OK) {
            engineStatus = answer.iStatus;
        } else {
            log("Engine()->DoMove(" + text + ") returned " + std::to_string(s));
            // The move stays in the game; the engine is brought back to it so the
            // game goes on instead of stalling on a position the engine never saw.
            frame_->statusText("The engine refused " + text + "; it was given the game again");
            if (!synchronizeEngine()) return static_cast<int>(s);
        }
    }

    // After the insert, the side to move has already flipped. For example, after a move by side 0
    // CurrentColor reports 1, so mover is 0.
    const int mover = 1 - sideToMove();
    const int nowToMove = 1 - mover;
    if (announce || modes_[mover] == MODE_COMPUTER ||
        (modes_[mover] == MODE_REMOTE && modes_[nowToMove] == MODE_PLAYER)) {
        // Sound and speech belong to the program shell.
    }
    emit moveEvent(QString::fromStdString(text));
    // Moves made by a remote side, or applied by remoteMove, are not sent back to the server.
    if (modes_[mover] != MODE_REMOTE && !applyingRemote_) server_->sendMove(text);
    devices_->move(text);
    decideGameEnd(mates, stalemate, engineStatus);
    return 0;
}

void GameController::decideGameEnd(bool mates, bool stalemate, int engineStatus) {
    // Once per move, our own finding first: the engine's view is only asked
    // about draws the game object does not decide.
    if (mates) {
        // During a server game only the server is told, and the local game is not ended here.
        if (server_->gameRunning()) {
            server_->tellGameEnd(7101);
            return;
        }
        // After a mating move the side to move is the mated side, so with side 0 to move, Black
        // wins.
        endGame(sideToMove() == 0 ? RESULT_BLACK : RESULT_WHITE);
        showMessage(6);
        return;
    }
    if (stalemate) {
        if (server_->gameRunning()) {
            server_->tellGameEnd(7111);
            return;
        }
        endGame(RESULT_DRAWN);
        showMessage(7);
        return;
    }
    // The engine's checkmate without ours would contradict the game: the game wins.
    if (engineStatus == MSG_PLAY_ON || engineStatus == MSG_CHECKMATE) return;
    // Every other status ends the game as drawn. Statuses other than the three named draws are
    // reported as a draw by material.
    const int type = engineStatus == MSG_STALEMATE || engineStatus == MSG_DRAW_REPETITION ||
                             engineStatus == MSG_DRAW_FIFTY_MOVES
                         ? engineStatus
                         : MSG_DRAW_MATERIAL;
    if (server_->gameRunning()) {
        server_->tellGameEnd(type == MSG_STALEMATE          ? 7111
                             : type == MSG_DRAW_REPETITION  ? 7104
                             : type == MSG_DRAW_FIFTY_MOVES ? 7103
                                                            : 7105);
        return;
    }
    endGame(RESULT_DRAWN);
    showMessage(type);
}

// Flag sets applyingRemote_ for the whole call and clears it on every return path, so centralMove
// does not echo the move to the server.
int GameController::remoteMove(const std::string& text, const std::string& fenBefore) {
    struct Flag {
        bool& f;
        explicit Flag(bool& b) : f(b) { f = true; }
        ~Flag() { f = false; }
    } applying(applyingRemote_);
    std::string fen;
    game_->get_Position(&fen);
    if (!fenBefore.empty() && !samePosition(fen, fenBefore)) {
        // The remote side sees another position: take its position, keep nothing
        // of a move list that no longer leads there.
        if (!loadPosition(fenBefore)) return static_cast<int>(E_INVALIDARG);
    }
    clearBits(STATE_STOPPED);
    const int s = playMove(text, nullptr, false, MoveSource::Remote);
    if (s == 0 && engineToMove() && !ended_) scheduleCompute();
    return s;
}

// ---- engine --------------------------------------------------------------------------

void GameController::scheduleCompute() {
    // Repeated requests collapse into one queued call. The lambda checks the conditions again
    // because the state may have changed before it runs.
    if (computeQueued_) return;
    computeQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            computeQueued_ = false;
            if (engineToMove() && !hasState(STATE_STOPPED | STATE_COMPUTING) && !ended_)
                startCompute(true);
        },
        Qt::QueuedConnection);
}

// Either search is stored in the record as expected to move when expectMove is true; a search from
// startComputeAmong never plays its result, because it passes false.
bool GameController::startCompute(bool expectMove) {
    return startSearch(expectMove, nullptr);
}

bool GameController::startComputeAmong(const std::vector<EVAR>& skip) {
    return startSearch(false, &skip);
}

// Work happens in this order: flags are cleared and the start time recorded, then legal moves are
// checked, the engine's presence is checked, the engine is synchronised, and a book move is tried
// before a real search. Only a started search sets the computing bits and arms the time bound. A
// search from startComputeAmong skips the book and goes straight to the host's computeAmong.
bool GameController::startSearch(bool expectMove, const std::vector<EVAR>* skip) {
    updateViews(nullptr, VIEW_IDLE);
    clearBits(STATE_STOPPED | STATE_MATED | STATE_STALEMATED);
    computeStart_ = std::chrono::steady_clock::now();
    std::int32_t legal = 0;
    const Status vs = game_->ValidMoves(-1, &legal);
    if (vs < 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "StartCompute - exception %x", static_cast<unsigned>(vs));
        log(buf);
        return false;
    }
    // With no legal move, the position itself decides between mate and stalemate, and no search is
    // started.
    if (legal == 0) {
        std::string fen;
        game_->get_Position(&fen);
        if (sideInCheck(fen)) {
            setBits(STATE_MATED);
            showMessage(6);
        } else {
            setBits(STATE_STALEMATED);
            showMessage(7);
        }
        return false;
    }
    if (!host_.hasEngine()) {
        // The message appears only the first time, because noEngineSaid_ is never cleared here.
        if (!noEngineSaid_) showMessage(MSG_SHOW_TEXT, 0, 0, kNoEngineText);
        noEngineSaid_ = true;
        return false;
    }
    const bool synced = synchronizeEngine();
    bool started = false;
    if (synced)
        started =
            skip ? host_.computeAmong(*skip) == S_OK : tryBookMove() || host_.computeMove() == S_OK;
    if (!started) {
        log("Unable to syncengine or start compute");
        return false;
    }
    // STATE_EXPECT_MOVE is what lets processFinalResult play the result as a move.
    setBits(STATE_COMPUTING | (expectMove ? STATE_EXPECT_MOVE : 0u));
    armSearchBound();
    // The views receive the start time as milliseconds since the steady clock's epoch, not
    // wall-clock time.
    const auto tick = static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(computeStart_.time_since_epoch())
            .count());
    struct TickHint final : Hint {
        long long tick;
    } hint;
    hint.tick = tick;
    updateViews(nullptr, VIEW_SEARCH_STARTED, &hint);
    return true;
}

void GameController::armSearchBound() {
    // A zero or negative bound leaves the search without a time limit.
    if (searchBound_.count() > 0) searchTimer_.start(searchBound_);
}

void GameController::searchBoundExpired() {
    // A timeout that fires after the search has already ended is ignored.
    if (!hasState(STATE_COMPUTING)) return;
    host_.stopComputing(false);
    clearBits(STATE_COMPUTING | STATE_EXPECT_MOVE);
    setBits(STATE_STOPPED);
    // An engine that ignores the stop as well is given up: its process ends
    // with the release, and the game stays as it is.
    const bool dead = host_.isThinking();
    if (dead) host_.release();
    log(dead ? "The engine did not answer and was released"
             : "The engine did not answer in time and was stopped");
    showMessage(100, 0, 0,
                dead ? "The engine does not answer; it was closed."
                     : "The engine did not answer in time; it was stopped.");
}

// Returns false when no search is running or when the host reports failure. With moveNow the
// computing bits stay set, so the forced result is played by processFinalResult. Otherwise
// STATE_EXPECT_MOVE is cleared before the stop, so a result that arrives during the stop is not
// played.
bool GameController::stopCompute(bool moveNow, bool wait) {
    if (!hasState(STATE_COMPUTING)) return false;
    stopping_ = true;
    lastIdleIndex_ = -2;
    Status s;
    if (moveNow) {
        s = host_.moveNow();
    } else {
        clearBits(STATE_EXPECT_MOVE);
        s = host_.stopComputing(wait);
    }
    if (s < 0) {
        stopping_ = false;
        return false;
    }
    if (!moveNow) {
        // The result of a cancelled search is not waited for: it would be ignored
        // anyway, and the next search starts from a synchronised engine.
        clearBits(STATE_COMPUTING);
        searchTimer_.stop();
    }
    stopping_ = false;
    return true;
}

// Returns true whenever the variant had to be switched, even if the switch failed and was only
// logged. This makes synchronizeEngine resend the whole position.
bool GameController::matchEngineVariant() {
    if (!host_.hasEngine()) return false;
    const bool c960 = isChess960Game(game_.get());
    if (host_.playsChess960() == c960) return false;
    if (const Status s = host_.setChess960(c960); s != S_OK)
        log(c960 ? "The engine cannot play Chess960 (" + std::to_string(s) + ")"
                 : "The engine did not return to normal chess (" + std::to_string(s) + ")");
    return true;
}

// With no engine there is nothing to align, so the function reports success. If the variant is
// unchanged and the boards already match, nothing is sent. Otherwise the start position is sent
// with ply 0 and the line leading to the current move is replayed, so the engine also knows the
// game's history. lastHint_ is dropped because it describes the old position.
bool GameController::synchronizeEngine() {
    if (!host_.hasEngine()) return true;
    const bool variantChanged = matchEngineVariant();
    const bool c960 = host_.playsChess960();
    std::string fen;
    if (game_->get_Position(&fen) != S_OK) return false;
    host_.refreshPosition();
    if (!variantChanged && sameAsBoard(fen, host_.position(), c960)) return true;
    lastHint_.reset();
    std::string startFen;
    game_->get_StartPosition(&startFen);
    CHSBRD start{};
    if (readGameFen(startFen, start, c960) != 0) return false;
    start.ply_no = 0;
    if (host_.putPosition(start) != S_OK) return false;
    bool ok = true;
    for (std::int32_t ix : lineTo(currentIndex())) {
        std::int32_t packed = 0;
        if (game_->Moves(ix, &packed) != S_OK || host_.doMove(unpackMove(packed)) != S_OK) {
            ok = false;
            break;
        }
    }
    host_.refreshPosition();
    if (!ok || !sameAsBoard(fen, host_.position(), c960)) {
        // Replaying failed somewhere; the position itself still gives the engine
        // the right board, only without the history.
        CHSBRD now{};
        if (readGameFen(fen, now, c960) != 0) return false;
        return host_.putPosition(now) == S_OK;
    }
    return true;
}

// Walks back from ix to the first move and then reverses the list. For example, if index 5 follows
// 2 and 2 follows 0, the result is {0, 2, 5}. A negative ix gives an empty line.
std::vector<std::int32_t> GameController::lineTo(std::int32_t ix) const {
    std::vector<std::int32_t> line;
    for (std::int32_t at = ix; at >= 0; at = previousInLine(at)) line.push_back(at);
    return {line.rbegin(), line.rend()};
}

// The predecessor must lie earlier in the list and have exactly one ply less; any other answer
// ends the walk with -1. Because indices strictly decrease, lineTo always terminates.
std::int32_t GameController::previousInLine(std::int32_t ix) const {
    std::int32_t ply = 0;
    if (ix < 0 || game_->PlyNumber(ix, &ply) != S_OK || ply <= 0) return -1;
    std::int32_t prev = -1;
    if (game_->IndexFromPly(ply - 1, ix, &prev) != S_OK || prev < 0 || prev >= ix) return -1;
    std::int32_t prevPly = 0;
    if (game_->PlyNumber(prev, &prevPly) != S_OK || prevPly != ply - 1) return -1;
    return prev;
}

// Counts the moves from the start to ix along its line, unlike the list index, which also counts
// entries in other variations.
std::int32_t GameController::mainLinePlies(std::int32_t ix) const {
    return static_cast<std::int32_t>(lineTo(ix).size());
}

// Used only when bit 0 of the book options is set. The book is given the position and the game
// text, and returns moves separated by newlines; the first one must be valid in the record.
// nextBook_ then points at the second line, so for "a\nb" eol is 1 and nextBook_ is 2. For a
// single line, nextBook_ stays npos.
bool GameController::tryBookMove() {
    nextBook_ = std::string::npos;
    bookList_.clear();
    auto* brain = config_ ? config_->find<CConfigBrain>() : nullptr;
    if (!brain || !(brain->byte(CConfigBrain::BookOptions) & 0x01)) return false;
    std::string fen;
    game_->get_Position(&fen);
    bookList_ = book_->selectBookMove(fen + "\n" + bookGameText(game_.get()));
    if (bookList_.empty()) return false;
    const std::size_t eol = bookList_.find('\n');
    const std::string first = bookList_.substr(0, eol);
    std::int32_t packed = 0;
    if (game_->ValidateMove(first, &packed) != S_OK) return false;
    nextBook_ =
        (eol == std::string::npos || eol + 1 >= bookList_.size()) ? std::string::npos : eol + 1;
    MAINVAR line{};
    line.iCommand = MAINVAR_MOVE;
    line.vlen = 1;
    line.bstvar[0] = unpackMove(packed);
    HintMainVar hint(line, false, true);
    // The hint is posted rather than handled now, because startSearch sets STATE_EXPECT_MOVE only
    // after this returns, and processFinalResult needs that bit to play the move.
    hint.negated = sideToMove() == 1;
    // Played like an engine move, after this search start has finished.
    QMetaObject::invokeMethod(
        this, [this, hint] { engineMainLine(hint); }, Qt::QueuedConnection);
    return true;
}

// Cancels any search without waiting for it, then tells the host.
void GameController::stopGame() {
    stopCompute(false, false);
    host_.stopGame();
    setBits(STATE_STOPPED);
}

void GameController::startGame() {
    // Has an effect only after a stop. If the engine is to move a search begins; otherwise the
    // host is told that the game continues.
    if (!hasState(STATE_STOPPED)) return;
    clearBits(STATE_STOPPED);
    if (engineToMove() && !ended_)
        startCompute(true);
    else
        host_.startGame();
}

// Returns 1 if either mode lies outside 0..2, and 0 otherwise. Once the move list holds more than
// two entries, changing modes rules out learning from this game. A computer side switches analysis
// mode off in the engine options and cancels any running search. The ICS name sent is the player
// name of the side opposite the computer; when both sides are computer, the Black name is used.
int GameController::setPlayMode(int white, int black) {
    if (white < 0 || white > 2 || black < 0 || black > 2) return 1;
    modes_[0] = white;
    modes_[1] = black;
    std::int32_t count = 0;
    game_->Count(&count);
    if (count > 2) learnable_ = false;
    if (white == MODE_COMPUTER || black == MODE_COMPUTER) {
        if (auto* brain = config_ ? config_->find<CConfigBrain>() : nullptr;
            brain && brain->byte(CConfigBrain::AnalysisMode)) {
            brain->setByte(CConfigBrain::AnalysisMode, 0);
            host_.setBrainOptions(brain);
        }
        stopCompute(false, false);
    }
    std::string opponent;
    if (white == MODE_COMPUTER)
        game_->get_Black(&opponent);
    else if (black == MODE_COMPUTER)
        game_->get_White(&opponent);
    if (white == MODE_COMPUTER || black == MODE_COMPUTER)
        host_.putFeature(FEATURE_ICS_NAME, opponent);
    devices_->sides(white, black);
    if (engineToMove() && !hasState(STATE_STOPPED) && !hasState(STATE_COMPUTING) && !ended_)
        startCompute(true);
    return 0;
}

// ---- engine results ------------------------------------------------------------------

void GameController::engineMainLine(const HintMainVar& hint) {
    const MAINVAR& l = hint.line;
    if (l.iCommand == MAINVAR_BEST_LINE) {
        lastHint_ = hint;
        return;
    }
    if (l.iCommand == MAINVAR_MOVE) {
        if (modes_[1 - sideToMove()] == MODE_REMOTE) server_->sendMainLine(hint);
        processFinalResult(hint);
        updateViews(nullptr, VIEW_MAIN_LINE, &hint);
        return;
    }
    if (((modes_[0] == MODE_PLAYER && modes_[1] == MODE_PLAYER) ||
         (modes_[0] == MODE_REMOTE && modes_[1] == MODE_REMOTE)) &&
        l.vlen > 0)
        game_->put_Scores(currentIndex(), l.score);
    updateViews(nullptr, VIEW_MAIN_LINE, &hint);
    if (modes_[1 - sideToMove()] == MODE_REMOTE) server_->sendMainLine(hint);
}

// A result that arrives while no search is running is dropped unless it is a book move; for
// example, stopCompute without moveNow clears STATE_COMPUTING, so the late answer is ignored. The
// score is stored at the current index before the move is played, so it belongs to the position
// that was searched. Animation and announcement happen only when neither side is remote. After a
// successful move, the next search is queued if the engine is still to move, as in
// engine-versus-engine play.
void GameController::processFinalResult(const HintMainVar& hint) {
    const MAINVAR& l = hint.line;
    const bool expected = hasState(STATE_EXPECT_MOVE);
    if (!hasState(STATE_COMPUTING) && !hint.book) {
        // A result of a search that was stopped, or that ended before a
        // navigation: the game has moved on without it.
        return;
    }
    searchTimer_.stop();
    bool failed = false;
    if (l.vlen > 0 && !hint.book) game_->put_Scores(currentIndex(), l.score);
    if (l.vlen == 0 && expected) log("AsyncResult - vlen=0 && bExpectMove");
    if (l.vlen > 0 && expected) {
        const bool anyRemote = modes_[0] == MODE_REMOTE || modes_[1] == MODE_REMOTE;
        const std::string text = coordinateMoveText(l.bstvar[0]);
        const int s = centralMove(text, !anyRemote, !anyRemote, MoveSource::Engine);
        if (s == 0) {
            storeClocks();
            if (!hint.book) annotateEngineMove(hint);
            HintMove mv(text);
            updateViews(nullptr, VIEW_MOVE, &mv);
            if (!ended_ && !hint.book) updateProvisionalResult(l.score);
        } else {
            failed = true;
        }
    }
    clearBits(STATE_COMPUTING | STATE_EXPECT_MOVE);
    std::string lineText;
    for (int i = 0; i < l.vlen && i < MAINVAR_MAX_MOVES; ++i) {
        if (i) lineText += ' ';
        lineText += coordinateMoveText(l.bstvar[i]);
    }
    emit asyncResult(l.score, QString::fromStdString(lineText), expected);
    if (!failed && l.vlen > 0 && engineToMove() && !hasState(STATE_STOPPED | STATE_ANALYZING) &&
        !ended_)
        scheduleCompute();
    if (!hint.book) lastScore_ = l.score;
}

void GameController::updateProvisionalResult(int score) {
    // Counted in plies of the line played, so variation markers in the move
    // list do not bring the thresholds forward.
    const std::int32_t plies = mainLinePlies(currentIndex());
    // A host that reports no positive pawn value is treated as 128.
    const int pawn = host_.pawnValue() > 0 ? host_.pawnValue() : 128;
    int result = provisional_;
    // The thresholds are checked in order. From 82 plies, a score under half a pawn means a draw;
    // from 12 plies, more than five pawns means the leading side wins. For example, with pawn 100,
    // 20 plies and score -600, the result is RESULT_BLACK. In any other case the previous value
    // stays.
    if (plies >= 82 && std::abs(score) < pawn / 2)
        result = RESULT_DRAWN;
    else if (plies >= 12 && std::abs(score) > 5 * pawn)
        result = score > 0 ? RESULT_WHITE : RESULT_BLACK;
    if (result != provisional_) {
        provisional_ = result;
        updateViews(nullptr, VIEW_DETAILS);
    }
}

// Nothing is written during analysis. The parts follow in order: score/depth, the time since the
// search started, then the main line. The text replaces any existing annotation on the move just
// played.
void GameController::annotateEngineMove(const HintMainVar& hint) {
    if (hasState(STATE_ANALYZING)) return;
    std::string text;
    if (insertScoreDepth_)
        text += scoreText(hint.line.score) + "/" + std::to_string(hint.line.depth) + " ";
    if (insertTime_) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - computeStart_)
                            .count();
        text += elapsedText(ms);
    }
    if (insertMainLine_) {
        for (int i = 0; i < hint.line.vlen && i < MAINVAR_MAX_MOVES; ++i)
            text += (i ? " " : "") + coordinateMoveText(hint.line.bstvar[i]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) annotate(text, false, currentIndex());
}

bool GameController::annotate(const std::string& text, bool keepExisting, std::int32_t index) {
    // An index with bit 0x8000 set stands for the current move, so 0x8000 selects currentIndex()
    // while 3 selects entry 3.
    std::int32_t ix = (index & 0x8000) ? currentIndex() : index;
    std::string value = text;
    if (keepExisting) {
        std::string old;
        if (game_->get_Annotations(ix, &old) == S_OK && !old.empty()) value = old + " " + text;
    }
    if (game_->put_Annotations(ix, value) != S_OK) return false;
    updateViews(nullptr, VIEW_DETAILS);
    return true;
}

void GameController::engineNextMove(const HintNextMove& hint) {
    updateViews(nullptr, VIEW_NEXT_MOVE, &hint);
}

// Player names are rewritten only while the game details have not been edited.
void GameController::engineNameChanged(const std::string& name) {
    frame_->engineName(name);
    if (!detailsEdited_) {
        setPlayerNames();
        updateViews(nullptr, VIEW_DETAILS);
    }
    setLearningFile();
    updateViews(nullptr, VIEW_ENGINE_NAME);
    updateViews(nullptr, VIEW_ENGINE_CHANGED);
}

// Engine messages are routed depending on whether a server game is running.
void GameController::engineMessage(const HintChessMsg& msg) {
    switch (msg.id) {
        case MSG_ENGINE_INFO:
            frame_->engineText(msg.text);
            return;
        case MSG_RESIGNS:
            if (server_->gameRunning())
                server_->resign();
            else
                engineResigns();
            showMessage(100, 0, 0, "Engine resigns");
            return;
        case MSG_TO_OPPONENT: {
            // tellopponent goes to the server during a server game. The other two prefixes, and
            // tellopponent outside a server game, are shown locally with the prefix removed.
            static const char* const kShown[] = {"tellopponent ", "telluser ", "tellusererror "};
            for (const char* p : kShown)
                if (msg.text.rfind(p, 0) == 0) {
                    if (server_->gameRunning() && std::strcmp(p, "tellopponent ") == 0)
                        server_->tell(p, msg.text.substr(std::strlen(p)));
                    else
                        showMessage(100, 0, 0, msg.text.substr(std::strlen(p)));
                    return;
                }
            // Outside a server game, tellall text is shown with its prefix kept.
            if (msg.text.rfind("tellall ", 0) == 0) {
                if (server_->gameRunning())
                    server_->tell("tellall ", msg.text.substr(8));
                else
                    showMessage(100, 0, 0, msg.text);
                return;
            }
            // These three prefixes are dropped when no server game is running.
            for (const char* p : {"tellothers ", "tellics ", "tellicsnoalias "})
                if (msg.text.rfind(p, 0) == 0 && server_->gameRunning())
                    server_->tell(p, msg.text.substr(std::strlen(p)));
            return;
        }
        case MSG_TIME_UP:
            showMessage(MSG_TIME_UP, msg.p1, msg.p2, msg.text);
            // A non-zero p1 makes side 1 the loser.
            timeForfeit(msg.p1 ? 1 : 0);
            return;
        case MSG_CHECKMATE:
        case MSG_STALEMATE:
        case MSG_DRAW_REPETITION:
        case MSG_DRAW_FIFTY_MOVES:
        case MSG_DRAW_MATERIAL:
            // The move routine has decided the game end and said so already.
            if (ended_) return;
            showMessage(msg.id, msg.p1, msg.p2, msg.text);
            return;
        default:
            showMessage(msg.id, msg.p1, msg.p2, msg.text);
            return;
    }
}

// ---- results -------------------------------------------------------------------------

void GameController::endGame(int result) {
    // Results outside 0..3 are ignored. RESULT_NONE still stops the game and is stored in the
    // record, but it does not set ended_, so gameEnded and the device report happen only once, for
    // a decided result.
    if (result < 0 || result > 3) return;
    stopGame();
    host_.reportResult(result);
    game_->put_Result(static_cast<std::int16_t>(result));
    provisional_ = 0;
    updateViews(nullptr, VIEW_DETAILS);
    learn(result);
    if (result != RESULT_NONE && !ended_) {
        ended_ = true;
        emit gameEnded(result);
        devices_->result(result);
    }
}

bool GameController::opponentCanMate(int side) const {
    std::string fen;
    game_->get_Position(&fen);
    return hasMatingMaterial(fen, side);
}

// When exactly one side is the computer, that side loses; otherwise the side to move does. A
// winner without mating material gets only a draw; for example, a lone king and bishop against a
// resigning engine scores RESULT_DRAWN.
void GameController::engineResigns() {
    if (ended_) return;
    int loser = sideToMove();
    if (modes_[0] == MODE_COMPUTER && modes_[1] != MODE_COMPUTER) loser = 0;
    if (modes_[1] == MODE_COMPUTER && modes_[0] != MODE_COMPUTER) loser = 1;
    endGame(opponentCanMate(1 - loser) ? (loser == 0 ? RESULT_BLACK : RESULT_WHITE) : RESULT_DRAWN);
}

// The same material rule applies: flag-fall against a side that cannot mate is a draw.
void GameController::timeForfeit(int loserSide) {
    if (ended_) return;
    endGame(opponentCanMate(1 - loserSide) ? (loserSide == 0 ? RESULT_BLACK : RESULT_WHITE)
                                           : RESULT_DRAWN);
}

// Learning happens at most once per game. Wins count when the computer lost to a non-computer
// side, or when the game is longer than 60 plies. Draws count only with BookLearnFromDraws set and
// more than 60 plies. A draw with the setting off returns before learnable_ is cleared, so a later
// result can still be learned. The mask gives bit 1 for a White computer and bit 2 for a Black
// computer.
void GameController::learn(int result) {
    if (!learnable_) return;
    const std::int32_t plies = mainLinePlies(currentIndex());
    const bool whiteCptr = modes_[0] == MODE_COMPUTER, blackCptr = modes_[1] == MODE_COMPUTER;
    const bool fromDraws = settingInt("BookLearnFromDraws", 0) != 0;
    bool doLearn = false;
    if (result == RESULT_WHITE)
        doLearn = (blackCptr && !whiteCptr) || plies > 60;
    else if (result == RESULT_BLACK)
        doLearn = (whiteCptr && !blackCptr) || plies > 60;
    else if (result == RESULT_DRAWN)
        doLearn = fromDraws && plies > 60;
    else
        return;
    if (result == RESULT_DRAWN && !fromDraws) return;
    learnable_ = false;
    if (!doLearn) return;
    std::string pgn;
    if (game_->get_PGN(&pgn) != S_OK) return;
    book_->updateLearning(pgn, (whiteCptr ? 1 : 0) | (blackCptr ? 2 : 0));
}

}  // namespace zw
