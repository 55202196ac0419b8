// Navigation, clocks, new and replaced games, the last game.
#include <QMetaObject>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "game_helpers.h"
#include "zw/atomic_file.h"
#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/error_log.h"
#include "zw/persist_stream.h"
#include "zw/settings/config.h"
#include "zw/stream.h"

namespace zw {

namespace {

// The file in dataFolder_ that saveLastGame writes and loadLastGame reads.
constexpr const char* kLastGameFile = "TAVXLASTGAME.GME";

// Navigation members answer the index they reached, -1 for the start position.
bool failedMove(Status s) {
    return s < -1;
}

// The record is followed by its length and a hash, so a file cut short or
// damaged is told apart from a game that happens to be short.
constexpr char kTrailerMagic[4] = {'Z', 'W', 'L', 'G'};

// 32-bit FNV-1a over the bytes, using the standard offset basis and prime.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// Little-endian, low byte first: 0x01020304 is appended as bytes 04 03 02 01. readU32 reads it
// back the same way.
void appendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t readU32(std::string_view at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

// Layout: record, the 4 magic bytes, then the record length and its hash as 32-bit values. A
// 100-byte record becomes a 112-byte file.
std::string withTrailer(std::string record) {
    const auto length = static_cast<std::uint32_t>(record.size());
    const auto hash = fnv1a(record);
    record.append(kTrailerMagic, 4);
    appendU32(record, length);
    appendU32(record, hash);
    return record;
}

// The record, or nothing when the trailer does not match it.
std::optional<std::string> withoutTrailer(const std::string& file) {
    // Fewer than 12 bytes cannot hold a trailer. The length check then rejects a file with bytes
    // missing or added before the trailer.
    if (file.size() < 12) return std::nullopt;
    const std::string_view tail(file.data() + file.size() - 12, 12);
    if (tail.substr(0, 4) != std::string_view(kTrailerMagic, 4)) return std::nullopt;
    const std::uint32_t length = readU32(tail.substr(4));
    if (length != file.size() - 12) return std::nullopt;
    std::string record = file.substr(0, length);
    if (fnv1a(record) != readU32(tail.substr(8))) return std::nullopt;
    return record;
}

}  // namespace

// ---- navigation ----------------------------------------------------------------------

bool GameController::navigationAllowed() const {
    // Navigation is refused during a computation. In a game with a remote side it is also refused
    // unless the server allows it.
    if (hasState(STATE_COMPUTING)) return false;
    if ((modes_[0] == MODE_REMOTE || modes_[1] == MODE_REMOTE) && !server_->allowsNavigation())
        return false;
    return true;
}

void GameController::giveHumanTheMove() {
    // Only a human-vs-engine game is changed: the human gets the side to move and the engine the
    // other side. Two-player, engine-vs-engine and remote games keep their modes.
    const bool humanVsEngine = (modes_[0] == MODE_PLAYER && modes_[1] == MODE_COMPUTER) ||
                               (modes_[0] == MODE_COMPUTER && modes_[1] == MODE_PLAYER);
    if (!humanVsEngine) return;
    const int side = sideToMove();
    modes_[side] = MODE_PLAYER;
    modes_[1 - side] = MODE_COMPUTER;
}

void GameController::afterNavigation() {
    // The engine is synchronized first, so the clocks restored next are put into an engine that
    // already stands at the new position.
    synchronizeEngine();
    giveHumanTheMove();
    restoreClocks();
    learnable_ = false;
    // Moving in the game reopens it: a result further on is no longer the
    // position's result.
    ended_ = false;
    provisional_ = 0;
}

bool GameController::back() {
    if (!navigationAllowed()) return false;
    nextBook_ = std::string::npos;
    const std::int32_t before = currentIndex();
    // An unchanged index means there was nothing to step back over. That counts as a failure, like
    // a status below -1, and nothing is stopped or updated.
    if (failedMove(game_->MoveBackward(0)) || currentIndex() == before) return false;
    stopGame();
    // One step back is one take-back for the engine; anything else is a resync.
    if (host_.moveBack(1) != S_OK) synchronizeEngine();
    afterNavigation();
    updateViews(nullptr, VIEW_BACK);
    return true;
}

bool GameController::forward() {
    if (!navigationAllowed()) return false;
    const std::int32_t before = currentIndex();
    // The engine is one move behind: that move, not a replay, brings it along.
    const CHSBRD engineBefore = host_.position();
    if (failedMove(game_->MoveForward(0)) || currentIndex() == before) return false;
    stopGame();
    std::int32_t packed = 0;
    // The move is sent only when the engine's board did not change across the step and stopGame.
    // Otherwise the synchronizeEngine in afterNavigation brings the engine to the position.
    if (host_.hasEngine() && currentIndex() >= 0 && game_->Moves(currentIndex(), &packed) == S_OK &&
        std::memcmp(engineBefore.board, host_.position().board, sizeof engineBefore.board) == 0)
        host_.doMove(unpackMove(packed));
    afterNavigation();
    updateViews(nullptr, VIEW_NAVIGATED);
    return true;
}

bool GameController::forwardInVariation() {
    if (!navigationAllowed()) return false;
    stopGame();
    nextBook_ = std::string::npos;
    const std::int32_t before = currentIndex();
    if (failedMove(game_->MoveForward(1)) || currentIndex() == before) return false;
    afterNavigation();
    updateViews(nullptr, VIEW_NAVIGATED);
    return true;
}

bool GameController::mainVariation() {
    if (!navigationAllowed()) return false;
    stopGame();
    nextBook_ = std::string::npos;
    if (failedMove(game_->MoveForward(2))) return false;
    afterNavigation();
    updateViews(nullptr, VIEW_NAVIGATED);
    return true;
}

bool GameController::goToMove(std::int32_t index) {
    if (!navigationAllowed()) return false;
    stopGame();
    nextBook_ = std::string::npos;
    if (failedMove(game_->put_CurrentMoveIndex(index))) return false;
    afterNavigation();
    updateViews(nullptr, VIEW_NAVIGATED);
    return true;
}

void GameController::fastForward() {
    // autoRun_ is 1 for a forward run, 2 for a backward run and 0 when idle, so a running run is
    // not restarted. The timer runs at fastStep_ intervals.
    if (autoRun_ || !navigationAllowed()) return;
    autoRun_ = 1;
    nextBook_ = std::string::npos;
    stopGame();
    autoRunTimer_.start(fastStep_);
}

void GameController::fastBack() {
    if (autoRun_ || !navigationAllowed()) return;
    autoRun_ = 2;
    nextBook_ = std::string::npos;
    stopGame();
    autoRunTimer_.start(fastStep_);
}

// Takes one step per call in the direction autoRun_ names. The run stops when a step fails, the
// index does not change, or a backward run reaches the start position (-1).
void GameController::autoRunStep() {
    bool more = false;
    if (autoRun_ == 1 || autoRun_ == 2) {
        const std::int32_t before = currentIndex();
        const Status s = autoRun_ == 1 ? game_->MoveForward(0) : game_->MoveBackward(0);
        more = !failedMove(s) && currentIndex() != before;
        if (more) {
            updateViews(nullptr, autoRun_ == 1 ? VIEW_NAVIGATED : VIEW_BACK);
            restoreClocks();
            if (autoRun_ == 2 && currentIndex() < 0) more = false;
        }
    }
    if (more) return;
    // The engine is synchronized and the human given the move only once, when the run ends; each
    // step updates only the views and clocks.
    autoRunTimer_.stop();
    autoRun_ = 0;
    synchronizeEngine();
    giveHumanTheMove();
    learnable_ = false;
    ended_ = false;
}

// ---- clocks --------------------------------------------------------------------------

void GameController::storeClocks() {
    CLOCKS c{};
    if (host_.getClocks(&c) != S_OK) return;
    const std::int32_t ix = currentIndex();
    const int toMove = sideToMove();
    // At index ix the last move was made by the side not to move. Example: after 1.e4 Black is to
    // move (toMove 1), so White's time is the mover's and goes to ix 0.
    const std::int32_t moverTime = toMove == 0 ? c.btime : c.wtime;
    const std::int32_t toMoveTime = toMove == 0 ? c.wtime : c.btime;
    // The previous move of the same line, not the element before: variation
    // markers sit between them in the move list.
    const std::int32_t prev = previousInLine(ix);
    if (ix >= 0) game_->put_ClockTimes(ix, moverTime);
    // The side to move's time goes on its own previous move in the line. With no such move it goes
    // to slot -2 for White or -1 for Black; for example, at the start position White's time lands
    // in -2.
    game_->put_ClockTimes(ix >= 0 && prev >= 0 ? prev : (toMove == 0 ? -2 : -1), toMoveTime);
}

void GameController::restoreClocks() {
    const std::int32_t ix = currentIndex();
    const int toMove = sideToMove();
    const std::int32_t prev = ix >= 0 ? previousInLine(ix) : -1;
    std::int32_t mover = 0, other = 0;
    // A missing or negative stored time counts as absent, and only the times found get their VALID
    // bit.
    const bool haveMover = ix >= 0 && game_->get_ClockTimes(ix, &mover) == S_OK && mover >= 0;
    const bool haveOther =
        game_->get_ClockTimes(prev >= 0 ? prev : (toMove == 0 ? -2 : -1), &other) == S_OK &&
        other >= 0;
    // With neither time stored, the engine's clocks are left as they are.
    if (!haveMover && !haveOther) return;
    CLOCKS c{};
    if (haveMover) {
        c.Command |= toMove == 0 ? CLOCKS_BTIME_VALID : CLOCKS_WTIME_VALID;
        (toMove == 0 ? c.btime : c.wtime) = mover;
    }
    if (haveOther) {
        c.Command |= toMove == 0 ? CLOCKS_WTIME_VALID : CLOCKS_BTIME_VALID;
        (toMove == 0 ? c.wtime : c.btime) = other;
    }
    if (host_.putClocks(c) == S_OK) updateViews(nullptr, VIEW_CLOCKS);
}

// ---- new game, positions, replaced games ------------------------------------------------

void GameController::setPlayerNames() {
    // Names the user edited, or names from a replaced game, are not overwritten.
    if (detailsEdited_) return;
    const std::string engine = host_.name();
    std::string user = settingString("UserName");
    if (user.empty()) {
        const char* login = std::getenv("USER");
        // Falls back to the login name, then to "Player".
        user = login && *login ? login : "Player";
    }
    for (int side = 0; side < 2; ++side) {
        if (modes_[side] == MODE_REMOTE) continue;
        const std::string& name = modes_[side] == MODE_COMPUTER ? engine : user;
        side == 0 ? game_->put_White(name) : game_->put_Black(name);
    }
}

void GameController::setLearningFile() {
    std::string dir = settingString("LearningPath");
    std::string name = host_.name();
    // Slashes and control characters become '_', so the engine's name is a single file name inside
    // dir.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    // With no learning path or no engine name, the book's learning file is left as it was.
    if (dir.empty() || name.empty()) return;
    if (dir.back() != '/') dir += '/';
    book_->setLearningFile(dir + name);
}

void GameController::newGame() {
    if (hasState(STATE_COMPUTING)) stopCompute(true, false);
    nextBook_ = std::string::npos;
    stopGame();
    clearBits(STATE_COMPUTING | STATE_EXPECT_MOVE);
    host_.newGame();
    message_.reset();
    // No move index is -2 (the start is -1), so onIdle treats the next idle call as a new
    // position.
    lastIdleIndex_ = -2;
    frame_->closeMessage();
    game_->Clear();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", &tm);
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);
    game_->put_Date(date);
    game_->put_Time(time);
    const bool humanVsEngine = (modes_[0] == MODE_PLAYER && modes_[1] == MODE_COMPUTER) ||
                               (modes_[0] == MODE_COMPUTER && modes_[1] == MODE_PLAYER);
    // Any game with an engine becomes human White against engine Black. Two-player and remote
    // setups are kept.
    if (humanVsEngine || (modes_[0] == MODE_COMPUTER && modes_[1] == MODE_COMPUTER)) {
        modes_[0] = MODE_PLAYER;
        modes_[1] = MODE_COMPUTER;
    }
    learnable_ = true;
    openingLocked_ = false;
    detailsEdited_ = false;
    ended_ = false;
    provisional_ = 0;
    drawOffered_ = false;
    // A new game after a Chess960 one is normal chess again for the engine too.
    if (matchEngineVariant()) host_.newGame();
    setPlayerNames();
    game_->put_Site(settingString("UserSite"));
    game_->put_Event(settingString("UserEvent"));
    setLearningFile();
    // At the start position this stores White's time in slot -2 only.
    storeClocks();
    devices_->sides(modes_[0], modes_[1]);
    updateViews(nullptr, VIEW_NEW_GAME);
    emit newGameEvent();
    devices_->newGame();
}

bool GameController::loadPosition(const std::string& fen) {
    nextBook_ = std::string::npos;
    CHSBRD b{};
    chess::CastlingFiles files{};
    // Set-up positions may carry Chess960 castling by rook files (Shredder-FEN).
    if (chess::readFen(fen, b) != 0 && chess::readFen960(fen, b, files) != 0) return false;
    if (hasState(STATE_COMPUTING)) stopCompute(false, true);
    host_.stopComputing(true);
    if (game_->put_Position(fen) != S_OK) return false;
    lastIdleIndex_ = -2;
    ended_ = false;
    provisional_ = 0;
    synchronizeEngine();
    updateViews(nullptr, VIEW_NEW_GAME);
    emit newGameEvent();
    devices_->newGame();
    return true;
}

Status GameController::replaceGame(ComPtr<IPartitur4> game) {
    stopCompute(false, true);
    host_.stopGame();
    setBits(STATE_STOPPED);
    lastIdleIndex_ = -2;
    host_.newGame();
    // A null game clears the current one in place. A given game replaces it, keeps its names as
    // edited, and counts as locked to its opening when it has one.
    if (game) {
        game_ = std::move(game);
        std::string opening;
        game_->get_Opening(&opening);
        openingLocked_ = !opening.empty();
        detailsEdited_ = true;
    } else {
        game_->Clear();
    }
    synchronizeEngine();
    restoreClocks();
    std::int16_t result = 0;
    game_->get_Result(&result);
    // A stored non-zero result marks the game as ended.
    ended_ = result != 0;
    provisional_ = 0;
    giveHumanTheMove();
    updateViews(nullptr, VIEW_NEW_GAME);
    emit newGameEvent();
    devices_->newGame();
    return S_OK;
}

// ---- last game -----------------------------------------------------------------------

Status GameController::saveLastGame() {
    // Computation is stopped even when there is no data folder to write to.
    setBits(STATE_STOPPED);
    stopCompute(false, true);
    if (dataFolder_.empty()) return S_FALSE;
    game_->put_GameFormat(1);
    std::string bytes;
    Status s = saveGameRecord(game_.get(), &bytes);
    if (s != S_OK) {
        logError("The last game could not be taken from the game (" + std::to_string(s) + ")");
        return s;
    }
    // The trailer lets loadLastGame reject a cut or damaged file; the file is written atomically.
    s = writeFileAtomically(dataFolder_ / kLastGameFile, withTrailer(std::move(bytes)));
    if (s != S_OK)
        logError("The last game could not be written to " + (dataFolder_ / kLastGameFile).string());
    return s;
}

bool GameController::loadLastGame() {
    if (dataFolder_.empty()) return false;
    std::ifstream in(dataFolder_ / kLastGameFile, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const auto bytes = withoutTrailer(ss.str());
    if (!bytes) {
        logError("The last game file is damaged and was not loaded");
        return false;
    }
    // Read into a fresh game first, so a damaged file leaves the current game whole.
    ComPtr<IPartitur4> fresh = createGame();
    if (!fresh || loadGameRecord(fresh.get(), *bytes) != S_OK) return false;
    std::int32_t count = 0;
    // A negative status from Count counts as a failure, and game_ is not replaced.
    if (fresh->Count(&count) < 0) return false;
    game_ = fresh;
    // The last element becomes current; an empty game (count 0) gives -1, the start position.
    std::int32_t last = count - 1;
    game_->put_CurrentMoveIndex(last);
    ended_ = false;
    synchronizeEngine();
    restoreClocks();
    if (modes_[0] == MODE_COMPUTER || modes_[1] == MODE_COMPUTER) giveHumanTheMove();
    updateViews(nullptr, VIEW_NEW_GAME);
    return true;
}

}  // namespace zw
