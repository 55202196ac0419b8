/*
 * ProgramEngine owns the single engine host, its apartment, the folders and the current level that
 * every game window shares, and it tracks which ControllerSession the host reports to. Each
 * ControllerSession owns a GameController built on that host and acts as its view and its frame.
 * It turns menu commands, automation calls and controller updates into controller calls, followed
 * by a changed() notice through onChanged. Its ClockWatch reads clocks only while the session is
 * current, so setCurrent decides which window's clocks run and can flag.
 */
#include "zw/session/controller_session.h"

#include <iostream>

#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/enginehost/error_log.h"
#include "zw/qt/qt_apartment.h"
#include "zw/settings/config.h"
#include "zw/shell/game_commands.h"

namespace zw::session {

ProgramEngine::ProgramEngine(const SettingsRoot* settings, CConfig* config, Folders folders)
    : config_(config), folders_(std::move(folders)) {
    if (settings) settings_ = *settings;
    // The host is built on the apartment, which is why the destructor resets host_ before
    // apartment_.
    apartment_ = QtApartment::create();
    host_ = std::make_unique<EngineHost>(apartment_);
    if (!folders_.logs.empty()) setErrorLogFolder(folders_.logs);
    // Until a level file says otherwise: five seconds a move.
    level_.mode = LEVEL_TIME_PER_MOVE;
    level_.time1 = 5;
    levelText_ = "5 seconds";
}

ProgramEngine::~ProgramEngine() {
    host_.reset();
    apartment_.reset();
}

void ProgramEngine::setLevel(const LEVEL& level, std::string text) {
    level_ = level;
    levelText_ = std::move(text);
    // Without a loaded engine the level is only kept; loadEngine hands it to the next engine
    // through its setup.
    if (host_->hasEngine()) host_->putLevel(level_);
}

ControllerSession::ControllerSession(ProgramEngine& program) : program_(program) {
    controller_ = std::make_unique<GameController>(program_.host(), createGame());
    controller_->addView(this);
    controller_->setFrame(this);
    controller_->setSettings(program_.settings(), program_.config());
    controller_->setDataFolder(program_.folders().userData);
    // A game ending counts as a change for onChanged listeners.
    QObject::connect(controller_.get(), &GameController::gameEnded, [this](int) { changed(); });
    // A new controller is the one the host reports to.
    program_.setCurrent(this);
    // The watch asks the program for the level on every read, so a later setLevel takes effect
    // without rebuilding the watch.
    clocks_ = std::make_unique<ClockWatch>(
        program_.host(), *controller_, [this] { return program_.level(); },
        [this] { return program_.isCurrent(this); });
    clocks_->onFlag = [this](const ChessMessage& m) {
        showMessage(m);
        changed();
    };
}

ControllerSession::~ControllerSession() {
    // The watch goes first so its timer cannot poll a controller that is being torn down.
    clocks_.reset();
    // The current session is cleared only when it is this one, so another window's claim is left
    // alone.
    if (program_.isCurrent(this)) program_.setCurrent(nullptr);
    controller_->removeView(this);
    controller_->setFrame(nullptr);
}

void ControllerSession::changed() {
    if (onChanged) onChanged();
}

shell::GameCommandState ControllerSession::commandState() const {
    shell::GameCommandState s;
    s.stateWord = controller_->state();
    s.whiteMode = controller_->whiteMode();
    s.blackMode = controller_->blackMode();
    s.whiteToMove = controller_->sideToMove() == 0;
    s.drawOfferPending = controller_->drawOffered();
    s.analysisMode = controller_->analysisMode();
    s.autoRun = controller_->autoRun();
    return s;
}

Status ControllerSession::execute(int id) {
    namespace cmd = shell::cmd;
    GameController& c = *controller_;
    bool ok = true;
    switch (id) {
        case cmd::ComputerMove:
            ok = c.startCompute(true);
            break;
        case cmd::Immediate:
            ok = c.stopCompute(true, false);
            break;
        case cmd::StopGame:
            c.stopGame();
            break;
        case cmd::StartGame:
            c.startGame();
            break;
        case cmd::Back:
            ok = c.back();
            break;
        case cmd::Forward:
            ok = c.forward();
            break;
        case cmd::ForwardInVariation:
            ok = c.forwardInVariation();
            break;
        case cmd::MainVariation:
            ok = c.mainVariation();
            break;
        case cmd::FastForward:
            c.fastForward();
            break;
        case cmd::FastBack:
            c.fastBack();
            break;
        case cmd::StopAutoRun:
            c.stopAutoRun();
            break;
        case cmd::AnalysisMode:
            ok = c.toggleAnalysisMode();
            break;
        // Unknown ids return E_NOTIMPL without a change notice. Every known id sends the notice
        // even when the controller reports failure, which then gives S_FALSE.
        default:
            return E_NOTIMPL;
    }
    changed();
    return ok ? S_OK : S_FALSE;
}

Status ControllerSession::newGame() {
    controller_->newGame();
    changed();
    return S_OK;
}

Status ControllerSession::setPlayModes(int white, int black) {
    const int r = controller_->setPlayMode(white, black);
    changed();
    // Any nonzero result from the controller maps to E_INVALIDARG, after the change notice has
    // been sent.
    return r == 0 ? S_OK : E_INVALIDARG;
}

Status ControllerSession::startCompute() {
    return controller_->startCompute(true) ? S_OK : S_FALSE;
}

Status ControllerSession::stopCompute() {
    return controller_->stopCompute(false, false) ? S_OK : S_FALSE;
}

Status ControllerSession::endGame(int result) {
    // Results outside the range RESULT_WHITE..RESULT_DRAWN are refused before the controller is
    // touched.
    if (result < RESULT_WHITE || result > RESULT_DRAWN) return E_INVALIDARG;
    controller_->endGame(result);
    changed();
    return S_OK;
}

int ControllerSession::moveIndex() const {
    std::int32_t ix = 0;
    controller_->game()->get_CurrentMoveIndex(&ix);
    return ix;
}

Status ControllerSession::playMove(std::string_view move) {
    // As a move made on the board: views are told, and the engine answers once
    // the pasted moves are in (its search is queued, not started inside).
    const int r = controller_->userMove(std::string(move), nullptr, false);
    return r == 0 ? S_OK : S_FALSE;
}

Status ControllerSession::setPgn(std::string_view pgn) {
    // The PGN is parsed into a fresh game, so a parse failure leaves the current game untouched.
    ComPtr<IPartitur4> game = createGame();
    if (!game) return E_FAIL;
    const Status s = game->put_PGN(pgn);
    if (failed(s)) return s;
    const Status r = controller_->replaceGame(game);
    changed();
    return r;
}

Status ControllerSession::setFen(std::string_view fen) {
    const bool ok = controller_->loadPosition(std::string(fen));
    changed();
    return ok ? S_OK : E_INVALIDARG;
}

Status ControllerSession::setAnnotation(std::string_view text) {
    // Bit 15: the move at the cursor.
    return controller_->annotate(std::string(text), false, 0x8000) ? S_OK : S_FALSE;
}

std::string ControllerSession::pgn() const {
    std::string out;
    controller_->game()->get_PGN(&out);
    return out;
}

std::string ControllerSession::rawGame() const {
    std::string out;
    // A failed save gives an empty string, never a partial record.
    if (failed(saveGameRecord(controller_->game(), &out))) out.clear();
    return out;
}

Status ControllerSession::setRawGame(std::string_view bytes) {
    ComPtr<IPartitur4> game = createGame();
    if (!game) return E_FAIL;
    // As in setPgn, the bytes are loaded into a fresh game, which is swapped in only if they load.
    const Status s = loadGameRecord(game.get(), std::string(bytes));
    if (failed(s)) return s;
    const Status r = controller_->replaceGame(game);
    changed();
    return r;
}

void ControllerSession::giveHumanTheMove() {
    const int side = controller_->sideToMove();
    // A running search is stopped first, before the move is handed over.
    if (controller_->hasState(STATE_COMPUTING)) controller_->stopCompute(false, false);
    int modes[2] = {controller_->whiteMode(), controller_->blackMode()};
    // For example, White to move with modes {computer, player} becomes {player, computer}. If the
    // mover is not the computer, the modes stay as they are, but listeners are still notified.
    if (modes[side] == MODE_COMPUTER) {
        modes[side] = MODE_PLAYER;
        modes[1 - side] = MODE_COMPUTER;
        controller_->setPlayMode(modes[0], modes[1]);
    }
    changed();
}

Status ControllerSession::loadEngine(const std::string& engine, const std::string& subEngine) {
    EngineHost& host = program_.host();
    // The host is shared, so only a session that finds no engine loads one; later sessions just
    // become current.
    if (!host.hasEngine()) {
        const ProgramEngine::Folders& f = program_.folders();
        if (!f.profileDir.empty() && !f.shippedList.empty())
            seedEngineList(f.profileDir, f.shippedList);
        EngineChoice choice;
        if (program_.settings())
            choice = rememberedChoice(
                *program_.settings(),
                engine.empty() ? std::nullopt : std::optional<std::string>(engine),
                subEngine.empty() ? std::nullopt : std::optional<std::string>(subEngine));
        else
            choice = EngineChoice{engine, subEngine};
        EngineSetup setup;
        setup.profileDir = f.profileDir;
        setup.shippedList = f.shippedList;
        setup.settings = program_.settings();
        setup.level = program_.level();
        if (program_.config()) setup.brain = program_.config()->find<CConfigBrain>();
        const Status s = host.load(choice, setup);
        // A load that reports success but leaves no engine is returned as E_FAIL.
        if (failed(s) || !host.hasEngine()) {
            std::cerr << "tavlux96: no engine could be started: " << host.lastError() << '\n';
            changed();
            return failed(s) ? s : E_FAIL;
        }
        // The choice is stored only after a successful load, and it is taken from the host.
        if (program_.settings()) storeChoice(*program_.settings(), host.choice());
    }
    // The order is fixed: the controller becomes current, the program reports to this session, and
    // only then is the controller told the engine is there.
    controller_->becomeCurrent();
    program_.setCurrent(this);
    controller_->engineLoaded();
    changed();
    return S_OK;
}

std::string ControllerSession::engineName() const {
    return program_.host().hasEngine() ? program_.host().name() : std::string();
}

void ControllerSession::stopEngine(int) {
    // Bounded: the host's release stops the adapter, which never waits unbounded.
    controller_->stopCompute(false, false);
    // The host is shared, so releasing it here removes the engine for every window.
    program_.host().release();
}

int ControllerSession::clockSeconds(int color) const {
    const auto clocks = clocks_->read();
    if (!clocks) return -1;
    const std::int64_t ms = color == 0 ? clocks->whiteMs : clocks->blackMs;
    // Negative times read as 0, and milliseconds are truncated: 59999 ms gives 59.
    return ms < 0 ? 0 : static_cast<int>(ms / 1000);
}

void ControllerSession::onUpdate(View*, int code, const Hint*) {
    switch (code) {
        case VIEW_SEARCH_STARTED:
        // Search start and idle refresh both flags but send no change notice.
        case VIEW_IDLE:
            progress_.computingOwnMove =
                controller_->hasState(STATE_COMPUTING) && !controller_->hasState(STATE_ANALYZING);
            progress_.analysing = controller_->hasState(STATE_ANALYZING);
            break;
        case VIEW_MOVE:
        case VIEW_BACK:
        case VIEW_NAVIGATED:
        case VIEW_NEW_GAME:
        case VIEW_DETAILS:
        case VIEW_ENGINE_CHANGED:
        case VIEW_ENGINE_NAME:
            // Navigation, new games and engine changes refresh only computingOwnMove, not
            // analysing, and then notify listeners.
            progress_.computingOwnMove =
                controller_->hasState(STATE_COMPUTING) && !controller_->hasState(STATE_ANALYZING);
            changed();
            break;
        default:
            break;
    }
}

void ControllerSession::showMessage(const ChessMessage& m) {
    if (onMessage) onMessage(m);
}

void ControllerSession::statusText(const std::string& text) {
    if (onStatus) onStatus(text);
}

void ControllerSession::engineText(const std::string& text) {
    if (onEngineText) onEngineText(text);
}

void ControllerSession::engineName(const std::string&) {
    changed();
}

}  // namespace zw::session
