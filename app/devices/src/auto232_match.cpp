/*
 * Runs an automatic engine-versus-engine match against another program over a Link, with this side
 * either the master or the side that follows. open() makes the descriptor (a TCP connect for the
 * master, a TCP listen for the other side, or a serial device), and openOn() builds the Link,
 * whose events are posted back onto this object's thread and dispatched through onLink, onPacket
 * and onControl. The master's start() sends the match start; after the accept, each game begins in
 * newMatchGame. onEngineMove sends this side's moves and playRemoteMove plays the peer's. The
 * master decides game ends, then counts, saves and starts the next game or sends match over.
 * generation_ discards delayed steps left over from an earlier game or a finished match, and
 * progress_ carries counts and status through progressChanged.
 */
#include "zw/devices/auto232_match.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "zw/atomic_file.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/devices/auto232_transport.h"

namespace zw::auto232 {

namespace {

// Score margin for the move-limit ruling in adjudicate: beyond it the side ahead wins, otherwise
// the game is drawn.
constexpr int kFivePawns = 500;

int square64(std::uint8_t sq88) {
    // High nibble is the rank and the low three bits the file, so 0x34 gives 3 * 8 + 4 = 28; bit 3
    // is ignored.
    return ((sq88 & 0x70) >> 4) * 8 + (sq88 & 0x07);
}

}  // namespace

std::string countsText(const Progress& p) {
    const int total = p.wins + p.losses + p.draws + p.unknown;
    // With no games the divisor is 1, so every share prints 0.0%; 3/1/0/0 prints 75.0% / 25.0% /
    // 0.0% / 0.0%.
    const double base = total == 0 ? 1.0 : total;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d / %d / %d / %d    %1.1f%% / %1.1f%% / %1.1f%% / %1.1f%%",
                  p.wins, p.losses, p.draws, p.unknown, 100.0 * p.wins / base,
                  100.0 * p.losses / base, 100.0 * p.draws / base, 100.0 * p.unknown / base);
    return buf;
}

std::string scoreText(const Progress& p) {
    char buf[64];
    // A draw is half a point to each side: 2 wins, 1 loss and 3 draws give "3.5 - 2.5".
    std::snprintf(buf, sizeof buf, "%1.1f - %1.1f", p.wins + p.draws / 2.0,
                  p.losses + p.draws / 2.0);
    return buf;
}

Match::Match(GameController& controller, MatchSettings settings, QObject* parent)
    : QObject(parent), c_(controller), s_(std::move(settings)) {
    progress_.games = s_.games;
    moveConn_ = connect(&c_, &GameController::moveEvent, this, [this] { onEngineMove(); });
    endConn_ = connect(&c_, &GameController::gameEnded, this, [this](int r) { onGameEnded(r); });
    // The score of an engine move comes with the search's result, after the move.
    resultConn_ = connect(&c_, &GameController::asyncResult, this, [this](int score) {
        // judgeNext_ is set only after the master's own engine move, so only the result of that
        // search adjudicates; every other result is ignored.
        if (!judgeNext_) return;
        judgeNext_ = false;
        adjudicate(score);
    });
}

Match::~Match() {
    // Disconnects first so no controller signal reaches a half-destroyed object; close() joins the
    // link threads, so no listener call is made afterwards.
    disconnect(moveConn_);
    disconnect(endConn_);
    disconnect(resultConn_);
    if (link_) link_->close();
}

bool Match::open(std::string& error) {
    int fd = -1;
    bool listening = false;
    // Port 0 selects TCP; any other port is a serial line, with port N mapping to /dev/ttySN-1
    // unless a device path is set, e.g. port 1 gives /dev/ttyS0.
    if (s_.port == 0) {
        if (s_.master) {
            fd = connectTcp(s_.remoteHost, s_.tcpPort, s_.connectWait, error);
        } else {
            fd = listenTcp(s_.listenAddress, s_.tcpPort, error);
            listening = true;
        }
    } else {
        const std::string path =
            s_.serialDevice.empty() ? "/dev/ttyS" + std::to_string(s_.port - 1) : s_.serialDevice;
        fd = openSerial(path, error);
    }
    // The helpers fill error; no link is built on failure.
    if (fd < 0) return false;
    openOn(fd, listening);
    return true;
}

void Match::openOn(int fd, bool listening) {
    Link::Options options;
    // Byte-wise pacing only on a terminal and only with fast off; sockets get whole packets.
    options.byteWise = !s_.fast && ::isatty(fd);
    options.timings = s_.link;
    // One second past the configured timeout: a 10 s timeout reports silence after 11 s.
    options.timings.silence = std::chrono::seconds(s_.timeoutSeconds) + std::chrono::seconds(1);
    // Tracing needs a non-zero level as well as a file; otherwise the path stays empty and the
    // link traces nothing.
    if (s_.traceLevel != 0) options.trace = s_.traceFile;
    // From the link's threads: handled on ours, in order. The link is closed
    // (its threads joined) before this object goes, and Qt drops what is
    // still queued for a deleted receiver.
    link_ = std::make_unique<Link>(fd, listening, options, [this](LinkEvent e, const Packet& p) {
        QMetaObject::invokeMethod(
            this, [this, e, p] { onLink(e, p); }, Qt::QueuedConnection);
    });
    setStatus(s_.master ? "Waiting for the other side" : "Waiting for the master");
}

void Match::start() {
    // Only the master starts, only once the link exists and not while a match runs.
    if (!link_ || running_ || !s_.master) return;
    gamesPlayed_ = 0;
    link_->trace("Auto232StartMatch(numgames=" + std::to_string(s_.games) + ",timeout=" +
                 std::to_string(s_.timeoutSeconds) + ",bAlt=" + std::to_string(s_.alternate) + ")");
    // The start packet carries the count's low byte, and the rest goes in kGamesHigh: 300 games
    // send 44, then 1 and 0. kControlAware tells the peer this side understands control packets.
    link_->send({kMatchStart, static_cast<std::uint8_t>(s_.games & 0xFF), kControlAware});
    // Counts past 255 do not fit the start packet; the rest follows.
    if (s_.games > 255)
        link_->send({kGamesHigh, static_cast<std::uint8_t>((s_.games >> 8) & 0xFF),
                     static_cast<std::uint8_t>((s_.games >> 16) & 0xFF)});
}

void Match::cancel() {
    finish(false, "Match cancelled");
}

void Match::breakLine() {
    // Cuts the line without closing it; the link then reports Lost, which ends the match through
    // onLink.
    if (link_) link_->breakLine();
}

void Match::setStatus(const std::string& text) {
    progress_.status = text;
    emit progressChanged();
}

void Match::after(std::chrono::milliseconds wait, std::function<void()> step) {
    const std::uint64_t gen = generation_;
    // The step runs only if no game or match change bumped generation_ in between and the match
    // still runs; finish() thereby drops a pending next-game step.
    QTimer::singleShot(wait, this, [this, gen, step = std::move(step)] {
        if (gen == generation_ && running_) step();
    });
}

void Match::finish(bool error, const std::string& status) {
    // progress_.done makes this run once; later calls and link events change nothing.
    if (progress_.done) return;
    // Bumping the generation voids every step still pending in after().
    ++generation_;
    running_ = false;
    progress_.running = false;
    progress_.done = true;
    progress_.error = error;
    if (c_.hasState(STATE_COMPUTING)) c_.stopCompute(false, false);
    if (link_) link_->close();
    setStatus(status);
    emit finished(error);
}

void Match::onLink(LinkEvent e, const Packet& p) {
    // Events queued before the link closed may still arrive; once the match is done they are
    // ignored.
    if (progress_.done) return;
    switch (e) {
        case LinkEvent::Packet:
            onPacket(p);
            break;
        case LinkEvent::Acked:
            if (p.type == kMatchStart) acceptedStart_ = true;
            break;
        case LinkEvent::GivenUp:
            // A start the peer never acked fails the match only while it has not begun.
            if (p.type == kMatchStart && !running_)
                finish(true,
                       "Unable to start match, this is most likely the remote site is not "
                       "responding.");
            break;
        case LinkEvent::Silence:
            // The master does not wait for ever on a game that makes no progress.
            if (s_.master && running_ && !ended_) {
                // The game is marked over without a result, so countGame counts it as unknown
                // unless a result is already set.
                ended_ = true;
                nextGame();
            }
            break;
        case LinkEvent::Connected:
            setStatus("Connected, waiting for the master");
            break;
        case LinkEvent::Lost:
            // Once the match is over the other side closes its end first.
            if (overSent_)
                finish(false, "Auto232 match completed.");
            else
                finish(true, "Communication error !");
            break;
    }
}

void Match::onPacket(const Packet& p) {
    if (p.isMove()) {
        // Moves before the match runs, or after the game ended, are not played.
        if (!running_) return;
        if (ended_) {
            if (link_) link_->trace("Received move while game ended");
            return;
        }
        playRemoteMove(p);
        return;
    }
    switch (p.type) {
        case kControl:
            onControl(p.first, p.second);
            break;
        case kMatchStart:
            if (s_.master || running_) break;  // a repeat: the match already runs
            // Only the count's low byte arrives here; a following kGamesHigh supplies the rest.
            s_.games = p.first;
            progress_.games = s_.games;
            gamesPlayed_ = 0;
            controlAware_ = p.second == kControlAware;
            // The accept echoes the master's awareness byte.
            link_->send({kMatchAccept, 0, p.second});
            running_ = true;
            progress_.running = true;
            newMatchGame(1);
            break;
        case kGamesHigh:
            if (s_.master) break;
            // Keeps the low byte already received: 44 followed by 1 and 0 gives 44 | 256 = 300.
            s_.games = (s_.games & 0xFF) | (p.first << 8) | (p.second << 16);
            progress_.games = s_.games;
            // Repaints the status with the new count: the playing text during a game, the existing
            // text otherwise.
            if (gameNumber_ > 0 && !ended_)
                showPlaying();
            else
                setStatus(progress_.status);
            break;
        case kMatchAccept:
            // Only the master takes an accept, and only once.
            if (!s_.master || running_) break;
            controlAware_ = p.second == kControlAware;
            running_ = true;
            progress_.running = true;
            // The other side answers kExtended with its own.
            if (s_.extended) link_->send({kExtended, 0, 0});
            // gamesPlayed_ was reset by start(), so this is game 1.
            newMatchGame(gamesPlayed_ + 1);
            // The master moves first in the first game, unless a move came meanwhile.
            after(s_.startPause, [this] {
                if (plies() == 0) thisSideMovesFirst();
            });
            break;
        case kGameEnd:
            if (s_.master || !running_) break;
            // Repeats and late packets of an earlier game change nothing.
            if (p.second != (gameNumber_ & 0xFF) || ended_) break;
            ended_ = true;
            if (c_.hasState(STATE_COMPUTING)) c_.stopCompute(false, false);
            {
                std::int16_t result = 0;
                c_.game()->get_Result(&result);
                // The master's result is applied only if the local game has none yet and the code
                // lies within 1..3.
                if (result == RESULT_NONE && p.first >= 1 && p.first <= 3) c_.endGame(p.first);
            }
            countGame();
            break;
        case kSaveGame:
            if (s_.master || !running_) break;
            if (!savedThis_) {
                // gamesPlayed_ follows the master's numbering so the saved round label matches.
                gamesPlayed_ = gameNumber_;
                saveGame();
            }
            break;
        case kExtended:
            if (!s_.master) link_->send({kExtended, 0, 0});
            break;
        case kMatchOver:
            // The other side finishes on the master's word; the master finishes in its own quit
            // step.
            if (!s_.master) finish(false, "Auto232 match completed.");
            break;
        default:
            break;
    }
}

void Match::onControl(int code, int value) {
    // Any code from kTakeBack through 13 proves the peer understands control packets, even before
    // the match runs.
    if (code >= kTakeBack && code <= 13) controlAware_ = true;
    if (!running_) return;
    switch (code) {
        case kYouMoveFirst:
            if (plies() == 0) thisSideMovesFirst();
            break;
        case kMoveNow:
            c_.stopCompute(true, false);
            break;
        case kNewGame:
            if (s_.master) break;
            // The game number makes a repeated packet harmless.
            if ((gameNumber_ & 0xFF) == value) break;
            // The next game number follows this side's count; the value received is only compared
            // against it.
            newMatchGame(gameNumber_ + 1);
            break;
        case kTakeBack:
            c_.back();
            break;
        case kBothPlayers:
            c_.setPlayMode(MODE_PLAYER, MODE_PLAYER);
            break;
        case kSideToMovePlayer:
            if (c_.sideToMove() == 0)
                c_.setPlayMode(MODE_PLAYER, MODE_COMPUTER);
            else
                c_.setPlayMode(MODE_COMPUTER, MODE_PLAYER);
            break;
        case kDrawOffer: {
            if (ended_) break;
            std::int32_t ix = -1;
            c_.game()->get_CurrentMoveIndex(&ix);
            int score = c_.lastScore();  // White's view
            // The score is negated when sideToMove() is 0. The offer is accepted only from move
            // index 200 on with that score under 50: index 210, score 30 with sideToMove() 1
            // accepts.
            if (c_.sideToMove() == 0) score = -score;
            const bool accept = ix >= 200 && score < 50;
            // A peer that does not understand control packets gets no reply, though an accepted
            // draw still ends the game here.
            if (controlAware_)
                link_->send(
                    {kControl, static_cast<std::uint8_t>(accept ? kDrawAccept : kDrawDecline), 0});
            if (accept) {
                c_.annotate("Draw by mutual agreement", true, 0x8000);
                endByMaster(RESULT_DRAWN);
            }
            break;
        }
        case kDrawAccept:
            endByMaster(RESULT_DRAWN);
            break;
        case kResign:
            // The peer resigned, so this side's colour wins: myColour() 0 gives RESULT_WHITE.
            endByMaster(myColour() == 0 ? RESULT_WHITE : RESULT_BLACK);
            break;
        default:
            break;  // 7, 10, 12, 13
    }
}

// A game end the other side tells: on the master it ends the game (and the
// game end goes back as usual); on the other side it waits for the master.
void Match::endByMaster(int result) {
    if (ended_) return;
    if (c_.hasState(STATE_COMPUTING)) c_.stopCompute(false, false);
    // endGame raises gameEnded, and onGameEnded then sends the kGameEnd.
    if (s_.master) c_.endGame(result);
}

int Match::myColour() const {
    // 0 when White is under computer mode, that is, when this side's engine plays White; 1
    // otherwise.
    return c_.whiteMode() == MODE_COMPUTER ? 0 : 1;
}

int Match::plies() const {
    std::int32_t ix = -1;
    c_.game()->get_CurrentMoveIndex(&ix);
    // An empty game reports index -1, so it has 0 plies.
    return ix + 1;
}

void Match::newMatchGame(int number) {
    // The generation bump voids steps scheduled for the previous game; countGame counts that game
    // if it was not counted yet.
    ++generation_;
    countGame();
    judgeNext_ = false;
    gameNumber_ = number;
    ended_ = false;
    counted_ = false;
    savedThis_ = false;
    if (c_.hasState(STATE_COMPUTING)) c_.stopCompute(false, false);
    // No engine may start on the fresh game before the sides are set.
    c_.setPlayMode(MODE_PLAYER, MODE_PLAYER);
    c_.newGame();
    // By default the peer plays White (player mode) and this side's engine Black;
    // thisSideMovesFirst swaps both modes and names.
    c_.setPlayMode(MODE_PLAYER, MODE_COMPUTER);
    IPartitur4* g = c_.game();
    g->put_White(s_.remotePlayer);
    g->put_Black(s_.thisPlayer);
    if (!s_.event.empty()) g->put_Event(s_.event);
    if (!s_.site.empty()) g->put_Site(s_.site);
    c_.notifyViews(VIEW_DETAILS);
    progress_.game = number;
    showPlaying();
}

void Match::showPlaying() {
    char text[128];
    std::snprintf(text, sizeof text, "Match in progress, playing game %d of %d", gameNumber_,
                  s_.games);
    setStatus(text);
}

void Match::thisSideMovesFirst() {
    if (!running_ || ended_) return;
    c_.setPlayMode(MODE_COMPUTER, MODE_PLAYER);
    IPartitur4* g = c_.game();
    g->put_White(s_.thisPlayer);
    g->put_Black(s_.remotePlayer);
    c_.notifyViews(VIEW_DETAILS);
    // Starts the search only if none runs, so a repeated kYouMoveFirst does not start a second
    // one.
    if (!c_.hasState(STATE_COMPUTING)) c_.startCompute(true);
}

void Match::onEngineMove() {
    // applyingRemote_ keeps the peer's own move, played through userMove, from being sent back.
    if (applyingRemote_ || !running_ || ended_ || !link_) return;
    // The move has already been made, so the mover is the side not now to move.
    const int mover = 1 - c_.sideToMove();
    // Only moves of the side under computer mode, this side's engine, are sent.
    if ((mover == 0 ? c_.whiteMode() : c_.blackMode()) != MODE_COMPUTER) return;
    std::int32_t ix = -1, packed = 0;
    IPartitur4* g = c_.game();
    if (failed(g->get_CurrentMoveIndex(&ix)) || ix < 0 || g->Moves(ix, &packed) != S_OK) return;
    // The 32-bit value is split into EVAR's four byte fields, lowest byte first.
    const auto v = static_cast<std::uint32_t>(packed);
    const EVAR m{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    LineMove lm;
    // & 0x77 keeps only the rank and file bits before converting.
    lm.from = square64(m.from & 0x77);
    lm.to = square64(m.to & 0x77);
    lm.castling = (m.flags & chess::kCastling) != 0;
    lm.enPassant = (m.flags & chess::kEnPassant) != 0;
    lm.capture = m.capture != 0;
    static constexpr char kPromo[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
    // The bits under kPromoMask, shifted down 4, pick the piece: indices 2 to 5 give n, b, r, q,
    // and the rest no promotion.
    lm.promotion = kPromo[(m.flags & chess::kPromoMask) >> 4];
    const Packet p = movePacket(lm);
    link_->trace("Auto232SendMove - " + moveText(p).value_or("?"));
    link_->send(p);
    // Only the master adjudicates, and only on the search result that follows this move.
    judgeNext_ = s_.master;
}

void Match::adjudicate(int s) {
    if (ended_ || !running_) return;
    // Scores are White's: a large positive score is White's win whoever moved.
    if (std::abs(s) > s_.maxScore) {
        c_.endGame(s > 0 ? RESULT_WHITE : RESULT_BLACK);
        return;
    }
    // The limit counts plies: maxMoves 100 stops at 200. A score of 620 there gives White the
    // game; 300 gives a draw.
    if (plies() >= s_.maxMoves * 2) {
        c_.annotate("Auto232:Game terminated - maxmoves", true, 0x8000);
        c_.endGame(std::abs(s) > kFivePawns ? (s > 0 ? RESULT_WHITE : RESULT_BLACK) : RESULT_DRAWN);
    }
}

void Match::playRemoteMove(const Packet& p) {
    auto text = moveText(p);
    if (!text) return;
    // A pawn reaching the last rank without promotion bits becomes a queen.
    if (text->size() == 4 && p.type == kMove) {
        std::string fen;
        CHSBRD b{};
        // The target's high bits are masked off, keeping 0..63.
        const int from = p.first, to = p.second & 63;
        // readFen returns 0 on success; a pawn from 52 to 60 reaches 60 / 8 = 7 and gets a queen
        // appended.
        if (succeeded(c_.game()->get_Position(&fen)) && chess::readFen(fen, b) == 0 &&
            (b.board[from] & 7) == chess::kPawn && (to / 8 == 7 || to / 8 == 0))
            *text += 'q';
    }
    link_->trace("OnAuto232MovesMsg - " + *text);
    applyingRemote_ = true;
    const int rc = c_.userMove(*text);
    applyingRemote_ = false;
    // A rejected move is traced and dropped; no error goes back to the peer.
    if (rc != 0) {
        link_->trace("Error " + std::to_string(rc) + " in pDoc->DoMove");
        return;
    }
    // The master enforces the move limit after the peer's move too, since adjudicate runs only
    // after its own engine's moves.
    if (s_.master && !ended_ && plies() >= s_.maxMoves * 2) {
        if (c_.hasState(STATE_COMPUTING)) c_.stopCompute(false, false);
        c_.annotate("Auto232:Game terminated - maxmoves", true, 0x8000);
        c_.endGame(RESULT_DRAWN);
    }
}

void Match::onGameEnded(int result) {
    if (!running_) return;
    if (s_.master) {
        // ended_ keeps a repeated game end from sending kGameEnd and starting the next game twice.
        if (ended_) return;
        ended_ = true;
        link_->trace("Auto232NextGame");
        // The game number's low byte lets the other side drop repeats and late packets.
        link_->send({kGameEnd, static_cast<std::uint8_t>(result),
                     static_cast<std::uint8_t>(gameNumber_ & 0xFF)});
        countGame();
        nextGame();
        return;
    }
    // The other side ends its games only as the master says; a resignation or
    // a draw its engine found is told to the master.
    if (ended_) return;
    const int mine = myColour();
    if (result == RESULT_DRAWN)
        link_->send({kControl, kDrawAccept, 0});
    else if ((result == RESULT_WHITE && mine == 1) || (result == RESULT_BLACK && mine == 0))
        link_->send({kControl, kResign, 0});
}

void Match::nextGame() {
    ++gamesPlayed_;
    // The other side is told to save with the count of games played so far.
    if (s_.remoteSave) link_->send({kSaveGame, static_cast<std::uint8_t>(gamesPlayed_ & 0xFF), 0});
    // Counted and saved before the next game replaces the position.
    countGame();
    saveGame();
    if (gamesPlayed_ < s_.games) {
        const int next = gamesPlayed_ + 1;
        after(s_.nextGamePause, [this, next] {
            newMatchGame(next);
            link_->send({kControl, kNewGame, static_cast<std::uint8_t>(next & 0xFF)});
            after(s_.newGamePause, [this] {
                // With alternate on, the peer moves first after an odd number of games: after game
                // 1 it opens game 2, and after game 2 this side opens game 3.
                if (s_.alternate && gamesPlayed_ % 2 == 1)
                    link_->send({kControl, kYouMoveFirst, 0});
                else
                    thisSideMovesFirst();
            });
        });
    } else {
        setStatus("Match ends");
        // The last-game pause applies only when the other side also saves, giving it time to
        // write.
        after(s_.remoteSave ? s_.lastGamePause : std::chrono::milliseconds(0), [this] {
            // Set before sending, so the peer closing its end afterwards counts as completion
            // rather than an error.
            overSent_ = true;
            link_->send({kMatchOver, 0, 0});
            after(s_.quitPause, [this] { finish(false, "Auto232 match completed."); });
        });
    }
}

void Match::countGame() {
    // Counts once per game and never before game 1 exists.
    if (counted_ || gameNumber_ == 0) return;
    std::int16_t result = 0;
    c_.game()->get_Result(&result);
    if (!ended_ && result == RESULT_NONE) return;  // still being played
    counted_ = true;
    // A win is this side's when the winning colour was under computer mode.
    const bool whiteMine = c_.whiteMode() == MODE_COMPUTER;
    const bool blackMine = c_.blackMode() == MODE_COMPUTER;
    switch (result) {
        case RESULT_WHITE:
            (whiteMine ? progress_.wins : progress_.losses)++;
            break;
        case RESULT_BLACK:
            (blackMine ? progress_.wins : progress_.losses)++;
            break;
        case RESULT_DRAWN:
            progress_.draws++;
            break;
        // A game marked ended without a result counts as unknown.
        default:
            progress_.unknown++;
    }
    // Between games: the real count, which goes past 255.
    char text[96];
    std::snprintf(text, sizeof text, "Game %d of %d finished", gameNumber_, s_.games);
    setStatus(text);
}

void Match::saveGame() {
    // One save per game; a later kSaveGame or nextGame call finds savedThis_ and does nothing.
    if (savedThis_) return;
    savedThis_ = true;
    countGame();
    if (s_.gamesFile.empty()) return;
    IPartitur4* g = c_.game();
    // Round label is played-total, e.g. "3-10"; a total of 0 writes 255.
    g->put_Round(std::to_string(gamesPlayed_) + "-" +
                 std::to_string(s_.games == 0 ? 255 : s_.games));
    std::string pgn;
    if (failed(g->get_PGN(&pgn))) {
        setStatus("The game could not be written");
        return;
    }
    std::string all;
    {
        // A missing file reads as empty, so the first game is written alone.
        std::ifstream in(s_.gamesFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        all = ss.str();
    }
    // Existing text gets a line end if it lacks one, then a blank line before the new game.
    if (!all.empty() && all.back() != '\n') all += '\n';
    if (!all.empty()) all += '\n';
    all += pgn;
    // The whole file is rewritten with the new game appended, through writeFileAtomically.
    if (failed(writeFileAtomically(s_.gamesFile, all))) {
        setStatus("The game could not be written to " + s_.gamesFile.string());
        return;
    }
    // Counts only saves that reached the file.
    ++saved_;
}

}  // namespace zw::auto232
