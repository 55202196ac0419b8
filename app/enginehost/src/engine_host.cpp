/*
 * Owns one engine object and the EngineSite it calls back through. load tries the chosen engine
 * and, on failure, seeds the engine list and falls back to the first installed engine. create
 * resolves the class, instantiates it and restores saved state. attach passes the profile key and
 * features and starts the engine with a new site. setUp then sends letters, options, level, book
 * and a new game. Every command needs an engine and otherwise returns E_UNEXPECTED. Those that
 * change the position re-read board_, which move text and score direction depend on. Engine
 * callbacks arrive on the apartment thread through the deliver methods and go to the listener.
 */
#include "zw/enginehost/engine_host.h"

#include <algorithm>
#include <cstdio>

#include "engine_site.h"
#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/component.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/enginehost/engine_blocks.h"
#include "zw/enginehost/engine_text.h"
#include "zw/enginehost/error_log.h"
#include "zw/persist_stream.h"
#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"
#include "zw/stream.h"

namespace zw {

HintMainVar::HintMainVar(const MAINVAR& l, bool blackToMove, bool isBook)
    : line(l), negated(blackToMove), book(isBook) {
    // Scores from a Black-to-move line are turned to White's view; negateScore maps -32768 to
    // 32767 rather than overflowing.
    if (blackToMove) line.score = negateScore(line.score);
}

EngineHost::EngineHost(std::shared_ptr<IApartment> apartment) : apartment_(std::move(apartment)) {}

EngineHost::~EngineHost() {
    // Releasing detaches the site, so callbacks still queued on the apartment never reach a
    // destroyed host.
    release();
}

void EngineHost::release() {
    // The site is detached before Stop, so callbacks the engine posts while stopping are dropped.
    // The announced name is cleared so name() falls back to the choice.
    if (site_) site_->detach();
    if (engine_) engine_->Stop();
    engine_.reset();
    site_.reset();
    announcedName_.clear();
}

Status EngineHost::load(const EngineChoice& choice, const EngineSetup& setup) {
    Status s = create(choice, setup);
    if (s == S_OK) return s;
    // The first failure's text is kept, because the fallback attempt overwrites lastError_.
    const std::string firstError = lastError_;
    // The seeding result is ignored; an existing list just returns S_FALSE.
    if (!setup.shippedList.empty()) seedEngineList(setup.profileDir, setup.shippedList);
    auto fallback = firstInstalledEngine(setup.profileDir);
    if (!fallback) {
        lastError_ = kNoEngineText;
        return s;
    }
    // A fallback equal to the failed choice is not tried twice, and the first error stands.
    if (*fallback == choice) return s;
    s = create(*fallback, setup);
    // When both attempts fail, the message joins both texts as "first; second".
    if (s != S_OK) lastError_ = firstError + "; " + lastError_;
    return s;
}

Status EngineHost::create(const EngineChoice& choice, const EngineSetup& setup) {
    // The current engine is released first, so any failure below leaves the host with no engine.
    release();
    Clsid clsid;
    Status s = resolveClass(choice.classText, clsid);
    if (s != S_OK) {
        lastError_ = "unknown engine class " + choice.classText;
        return s;
    }
    ComPtr<IChessEngine> engine;
    s = createInstance(clsid, engine);
    if (s == E_NOINTERFACE) {
        // IChessEngine2 does not name IChessEngine as its base, so an engine
        // listing only the newer interface refuses the older identifier.
        ComPtr<IChessEngine2> engine2;
        s = createInstance(clsid, engine2);
        // The newer interface pointer is held as the older type; only methods of the older
        // interface are called through it afterwards.
        if (s == S_OK && engine2) engine = ComPtr<IChessEngine>(engine2.get());
    }
    if (s != S_OK || !engine) {
        lastError_ = "cannot create engine " + choice.classText;
        // A success status with a null object is still a failure and is reported as E_NOINTERFACE.
        return s != S_OK ? s : E_NOINTERFACE;
    }
    // Saved state is read from the class text's section, where saveState writes it. Missing, empty
    // or refused state falls back to InitNew, so a persistable engine is always initialised one
    // way or the other.
    if (auto persist = engine.as<IPersistStreamInit>()) {
        Status loaded = E_FAIL;
        Bytes saved;
        if (setup.settings &&
            setup.settings->readBinary(choice.classText, "EngineStream", saved) == S_OK &&
            !saved.empty()) {
            auto stream = MemoryStream::create(std::move(saved));
            loaded = persist->Load(stream.get());
        }
        if (loaded != S_OK) persist->InitNew();
    }
    return attach(std::move(engine), choice, setup);
}

Status EngineHost::attach(ComPtr<IChessEngine> engine, const EngineChoice& choice,
                          const EngineSetup& setup) {
    // Released again because attach can also be called directly, without create.
    release();
    if (!engine) return E_POINTER;
    // A sub-key is only accepted by engines with IChessExtProp2. The profile folder is set before
    // the key, and control characters are stripped from the key.
    if (!choice.subKey.empty()) {
        auto ext = engine.as<IChessExtProp2>();
        if (!ext) {
            lastError_ = "the engine takes no profile key";
            return E_NOINTERFACE;
        }
        ext->put_EngineProfileDir(setup.profileDir.c_str());
        ext->put_EngineProfileKey(stripControlChars(choice.subKey).c_str());
    }
    // Features are optional; engines without the interface and refused features are both
    // tolerated.
    if (auto features = engine.as<IChessEngineFeatures>()) {
        features->put_Feature(FEATURE_GUI_GUID, "{2B0FC9F1-12AE-4791-9FD4-9C923233A9EE}");
        features->put_Feature(FEATURE_SEND_ENGINE_INFO, "1");
    }
    // The site exists before Start, so the engine can call back during Start.
    auto site = makeObject<EngineSite>(this, apartment_);
    const Status s = engine->Start(site.get());
    if (s != S_OK) {
        site->detach();
        lastError_ = "the engine did not start (" + choice.classText +
                     (choice.subKey.empty() ? "" : " " + choice.subKey) + ")";
        // A non-negative status other than S_OK, such as S_FALSE, becomes E_FAIL, so callers see a
        // failure.
        return s < 0 ? s : E_FAIL;
    }
    // The engine is kept only after a successful start. setUp always reports S_OK, so later
    // refusals do not undo the attach.
    engine_ = std::move(engine);
    site_ = std::move(site);
    choice_ = choice;
    lastError_.clear();
    return setUp(setup);
}

Status EngineHost::setUp(const EngineSetup& setup) {
    engine_->put_EventMask(EVENT_MASK_HOST);
    const auto letters = pieceLetterBlock(setup.pieceLetters);
    Status s = engine_->SetParameters(letters.data(), letters.size());
    // A refused letter block is only logged; the engine stays loaded.
    if (s != S_OK) logError("The engine refused the piece letters (" + std::to_string(s) + ")");
    setBrainOptions(setup.brain);
    if (setup.level) engine_->put_LEVEL(&*setup.level);
    if (!setup.userBook.empty()) engine_->SelectBook(setup.userBook.c_str());
    engine_->NewGame();
    W_INFO info{};
    if (engine_->GetInfo(&info) == S_OK) {
        // Without engine info, or with a zero pawn value, fixed values are used: 128 for a pawn,
        // 10000 for mate and 64 for mate depth. bookFlags_ becomes 7 when the engine names a main
        // book.
        pawnValue_ = info.PawnValue ? info.PawnValue : 128;
        mateValue_ = info.MateValue;
        mateDepth_ = info.MateDepth;
        bookFlags_ = info.MainBook[0] ? 7 : 0;
    } else {
        pawnValue_ = 128;
        mateValue_ = 10000;
        mateDepth_ = 64;
        bookFlags_ = 0;
    }
    // Read last, so board_ shows the position after NewGame.
    refreshPosition();
    return S_OK;
}

// Returns E_UNEXPECTED from the enclosing method when no engine is loaded.
#define ZW_NEED_ENGINE \
    if (!engine_) return E_UNEXPECTED

Status EngineHost::refreshPosition() {
    ZW_NEED_ENGINE;
    CHSBRD b{};
    const Status s = engine_->get_Position(&b);
    // On failure the previous board_ is kept.
    if (s == S_OK) board_ = b;
    return s;
}

Status EngineHost::computeMove() {
    ZW_NEED_ENGINE;
    // Refreshed first, because deliverMainLine takes the side to move from board_ while the engine
    // thinks.
    refreshPosition();
    return engine_->StartComputerMove(0);
}

Status EngineHost::computeAmong(const std::vector<EVAR>& skip) {
    ZW_NEED_ENGINE;
    auto e2 = engine_.as<IChessEngine2>();
    if (!e2) return E_NOINTERFACE;
    refreshPosition();
    // The skip count is narrowed to 16 bits for the engine call.
    return e2->StartComputerMove2(static_cast<std::int16_t>(skip.size()), skip.data());
}

Status EngineHost::ponder(bool analyse) {
    ZW_NEED_ENGINE;
    refreshPosition();
    return engine_->StartPondering(analyse ? 1 : 0);
}

Status EngineHost::doMove(const EVAR& move, MOVES* result) {
    ZW_NEED_ENGINE;
    MOVES local{};
    MOVES* r = result ? result : &local;
    // The piece letter and the capture mark come from board_, so board_ must match the engine's
    // current position.
    std::string text = longMoveText(move, board_);
    Status s = engine_->DoMove(text.c_str(), r);
    // The retry happens only when the engine asks for a promotion and the move carries one.
    // Removing the hyphen turns "e7-e8q" into "e7e8q".
    if (s == ENGINE_S_NEEDPROMOTION && (move.flags & chess::kPromoMask)) {
        // Once more in the plain coordinate form with the piece spelled out, which
        // every engine reads; never a different piece than the game's.
        text = coordinateMoveText(move);
        text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
        s = engine_->DoMove(text.c_str(), r);
    }
    // The board is re-read only after an accepted move.
    if (s == S_OK) refreshPosition();
    return s;
}

Status EngineHost::putPosition(const CHSBRD& position) {
    ZW_NEED_ENGINE;
    const Status s = engine_->put_Position(&position);
    // Refreshed even on failure, so board_ shows whatever position the engine actually holds.
    refreshPosition();
    return s;
}

Status EngineHost::newGame() {
    ZW_NEED_ENGINE;
    const Status s = engine_->NewGame();
    refreshPosition();
    return s;
}

Status EngineHost::stopComputing(bool wait) {
    ZW_NEED_ENGINE;
    return engine_->StopComputing(wait ? 1 : 0);
}
Status EngineHost::moveNow() {
    ZW_NEED_ENGINE;
    return engine_->MoveNow();
}
Status EngineHost::moveBack(int plies) {
    ZW_NEED_ENGINE;
    // The ply count is narrowed to 16 bits.
    const Status s = engine_->MoveBack(static_cast<std::int16_t>(plies));
    refreshPosition();
    return s;
}
Status EngineHost::startGame() {
    ZW_NEED_ENGINE;
    return engine_->StartGame();
}
Status EngineHost::stopGame() {
    ZW_NEED_ENGINE;
    return engine_->StopGame();
}
Status EngineHost::reportResult(int result) {
    ZW_NEED_ENGINE;
    ParameterBlock b;
    // Only the low two bits of the result are kept, giving values 0 to 3.
    b.gameResult(static_cast<GameResultCode>(result & 3));
    return engine_->SetParameters(b.data(), b.size());
}
Status EngineHost::setBrainOptions(const CConfigBrain* brain) {
    ZW_NEED_ENGINE;
    const auto block = brainOptionsBlock(brain);
    return engine_->SetParameters(block.data(), block.size());
}
Status EngineHost::putLevel(const LEVEL& level) {
    ZW_NEED_ENGINE;
    return engine_->put_LEVEL(&level);
}
Status EngineHost::getLevel(LEVEL* level) const {
    ZW_NEED_ENGINE;
    return engine_->get_LEVEL(level);
}
Status EngineHost::putClocks(const CLOCKS& clocks) {
    ZW_NEED_ENGINE;
    return engine_->put_CLOCKS(&clocks);
}
Status EngineHost::getClocks(CLOCKS* clocks) const {
    ZW_NEED_ENGINE;
    return engine_->get_CLOCKS(clocks);
}
Status EngineHost::putEventMask(std::int32_t mask) {
    ZW_NEED_ENGINE;
    return engine_->put_EventMask(mask);
}
Status EngineHost::getEventMask(std::int32_t* mask) const {
    ZW_NEED_ENGINE;
    return engine_->get_EventMask(mask);
}
bool EngineHost::isThinking() const {
    // Only S_OK counts as yes; S_FALSE and errors both read as false.
    return engine_ && engine_->IsThinking() == S_OK;
}
bool EngineHost::isPondering() const {
    return engine_ && engine_->IsPondering() == S_OK;
}

Status EngineHost::putFeature(const std::string& name, const std::string& value) {
    ZW_NEED_ENGINE;
    auto features = engine_.as<IChessEngineFeatures>();
    if (!features) return E_NOINTERFACE;
    // Control characters are removed from both texts, so outside text cannot add a line or command
    // to the engine's input.
    return features->put_Feature(stripControlChars(name).c_str(), stripControlChars(value).c_str());
}

std::string EngineHost::feature(const std::string& name) const {
    if (!engine_) return {};
    auto features = engine_.as<IChessEngineFeatures>();
    std::string v;
    // A missing interface and a failed read both give an empty string.
    if (!features || features->get_Feature(name.c_str(), &v) != S_OK) return {};
    return v;
}

Status EngineHost::setChess960(bool on) {
    ZW_NEED_ENGINE;
    // No feature is sent when the engine already plays the requested variant.
    if (on == playsChess960()) return S_OK;
    const Status s = putFeature(FEATURE_VARIANT, on ? "chess960" : "normal");
    // A non-failure status other than S_OK becomes E_NOTIMPL.
    if (s != S_OK) return failed(s) ? s : E_NOTIMPL;
    // Only what the engine then says counts: a feature it merely stored is no variant.
    return playsChess960() == on ? S_OK : E_NOTIMPL;
}

bool EngineHost::playsChess960() const {
    return chess::isChess960Name(feature(FEATURE_VARIANT));
}

std::string EngineHost::bookMovesText() const {
    if (!engine_) return {};
    W_BOOKMOVES moves{};
    if (engine_->GetBookMoves(&moves) != S_OK) return {};
    chess::ChessPosition pos;
    // A Chess960 engine names castling as the king taking its rook.
    const bool havePos = (playsChess960() ? pos.setPosition(board_, chess::filesFromBoard(board_))
                                          : pos.setPosition(board_)) == 0;
    std::string out;
    // At most 32 book moves are read, whatever count the engine reports.
    const int n = std::min<int>(moves.NmbrOfMoves, 32);
    for (int i = 0; i < n; ++i) {
        const BMOVE& m = moves.MOVES[i];
        std::string san;
        EVAR played{};
        // SAN is used only when the board could be set up and the coordinate text matches exactly
        // one move. Otherwise the coordinate form is printed.
        if (havePos && chess::matchMoveText(pos, coordinateMoveText(m.move), played) == 1)
            san = chess::moveToSan(played);
        else
            san = coordinateMoveText(m.move);
        char line[96];
        // Priority is 0 when flag bit 0x40 is set and 3 otherwise. Each line fits in 96 bytes and
        // is cut beyond that.
        std::snprintf(line, sizeof line, "%s priority=%d score=%d\n", san.c_str(),
                      (m.flag & 0x40) ? 0 : 3, m.score);
        out += line;
    }
    return out;
}

bool EngineHost::hasMultiLineMode() const {
    const std::string v = feature(FEATURE_HAS_MULTIVAR_MODE);
    // An empty value and "0" both mean the engine has no multi-line mode.
    return !v.empty() && v != "0";
}

Status EngineHost::setMultiLines(int lines) {
    // The value is the line count followed by the largest 32-bit integer: 3 gives "3,2147483647".
    return putFeature(FEATURE_MULTIVAR_MODE, std::to_string(lines) + ",2147483647");
}

// Precedence: the name the engine announced, then the sub-key, then the registered class name,
// then an empty string.
std::string EngineHost::name() const {
    if (!announcedName_.empty()) return announcedName_;
    if (!choice_.subKey.empty()) return choice_.subKey;
    Clsid clsid;
    ClassInfo info;
    if (resolveClass(choice_.classText, clsid) == S_OK && classInfo(clsid, info) == S_OK)
        return info.name;
    return {};
}

std::filesystem::path EngineHost::creditsFile() const {
    std::string path = feature(FEATURE_SUB_ENGINE_PATH);
    if (path.empty()) return {};
    // The credits file sits beside the sub-engine's executable: "/opt/e/engine" gives
    // "/opt/e/credits.txt".
    return std::filesystem::path(path).parent_path() / "credits.txt";
}

Status EngineHost::saveState(const SettingsRoot& settings) const {
    ZW_NEED_ENGINE;
    auto persist = engine_.as<IPersistStreamInit>();
    // S_FALSE means the engine keeps no state, which is not an error.
    if (!persist) return S_FALSE;
    auto stream = MemoryStream::create();
    const Status s = persist->Save(stream.get(), true);
    if (s != S_OK) return s;
    const auto bytes = stream->bytes();
    // Stored under the class text, where create looks for it; every sub-key of one class therefore
    // shares one saved state.
    return settings.writeBinary(choice_.classText, "EngineStream", bytes);
}

void EngineHost::deliverMainLine(const MAINVAR& line) {
    // A board_.color of 1 means Black to move, so the line's score is negated.
    HintMainVar hint(line, board_.color == 1);
    if (listener_) listener_->engineMainLine(hint);
}

void EngineHost::deliverNextMove(std::int16_t depth, std::int16_t movesToGo, EVAR move) {
    HintNextMove hint;
    // The engine packs two counts into depth: 0x0C14 gives depth 20 and 12 root moves.
    hint.depth = depth & 0xFF;
    hint.rootMoves = (depth >> 8) & 0xFF;
    hint.movesToGo = movesToGo;
    hint.move = move;
    if (listener_) listener_->engineNextMove(hint);
}

void EngineHost::deliverMessage(std::int32_t id, std::int32_t p1, std::int32_t p2,
                                std::string text) {
    // The engine's name message is stored for name() and reported as a name change, not as an
    // ordinary message.
    if (id == MSG_ENGINE_NAME) {
        announcedName_ = text;
        if (listener_) listener_->engineNameChanged(announcedName_);
        return;
    }
    if (listener_) listener_->engineMessage(HintChessMsg(id, p1, p2, std::move(text)));
}

}  // namespace zw
