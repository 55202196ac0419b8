#pragma once
// CChessEngine's logic: the one engine of the program, its site and the
// operations the game controller needs. Lives on the user-interface thread.
// Engine callbacks are copied and posted to that thread's apartment: they
// return at once and nothing the listener does runs inside an engine call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zw/apartment.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/enginehost/hints.h"

namespace zw {

class CConfigBrain;
class SettingsRoot;
class EngineSite;

// What the host reports; every call arrives on the owner thread from the event loop.
class EngineHostListener {
  public:
    virtual ~EngineHostListener() = default;
    virtual void engineMainLine(const HintMainVar&) {}
    virtual void engineNextMove(const HintNextMove&) {}
    virtual void engineMessage(const HintChessMsg&) {}
    virtual void engineNameChanged(const std::string&) {}
};

struct EngineSetup {
    std::filesystem::path profileDir;   // the adapter's profile folder (relayon.ini)
    std::filesystem::path shippedList;  // relayon.ini of the program folder, for a first run
    std::string pieceLetters = " NBRQK";
    const CConfigBrain* brain = nullptr;
    std::optional<LEVEL> level;              // read from the engine's level file by the caller
    std::string userBook;                    // empty: none
    const SettingsRoot* settings = nullptr;  // EngineStream; null = no saved state
};

// What a program without any usable engine says, once.
inline constexpr const char* kNoEngineText =
    "No chess engine could be started. Install one (for example the package \"stockfish\") "
    "and choose it with Select Engine.";

class EngineHost {
  public:
    explicit EngineHost(std::shared_ptr<IApartment> apartment);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    void setListener(EngineHostListener* listener) { listener_ = listener; }
    EngineHostListener* listener() const { return listener_; }

    // Creates and starts the chosen engine; when that fails and the choice is not
    // the first installed engine of relayon.ini, that one. The status of the
    // last attempt; without any engine the host stays empty.
    Status load(const EngineChoice& choice, const EngineSetup& setup);
    // Starts an engine object created elsewhere (native engines, tests).
    Status attach(ComPtr<IChessEngine> engine, const EngineChoice& choice,
                  const EngineSetup& setup);
    // Stop and release; pending callbacks are dropped.
    void release();

    bool hasEngine() const { return static_cast<bool>(engine_); }
    IChessEngine* engine() const { return engine_.get(); }
    const EngineChoice& choice() const { return choice_; }
    const std::string& lastError() const { return lastError_; }

    // ---- operations (E_UNEXPECTED without an engine) ----
    Status computeMove();
    Status computeAmong(const std::vector<EVAR>& skip);
    Status ponder(bool analyse);
    // Plays `move` in the engine's game: the long text built from the host's copy
    // of the position; a 9 for a promotion is answered once with a queen. The
    // engine's MOVES answer in `result` (iStatus: its view of a game end).
    Status doMove(const EVAR& move, MOVES* result = nullptr);
    Status refreshPosition();  // the host's copy from the engine
    const CHSBRD& position() const { return board_; }
    Status putPosition(const CHSBRD& position);
    Status newGame();
    Status stopComputing(bool wait);
    Status moveNow();
    Status moveBack(int plies);
    Status startGame();
    Status stopGame();
    Status reportResult(int result);
    Status setBrainOptions(const CConfigBrain* brain);
    Status putLevel(const LEVEL& level);
    Status getLevel(LEVEL* level) const;
    Status putClocks(const CLOCKS& clocks);
    Status getClocks(CLOCKS* clocks) const;
    Status putEventMask(std::int32_t mask);
    Status getEventMask(std::int32_t* mask) const;
    bool isThinking() const;
    bool isPondering() const;
    // A string option or feature: control characters removed first.
    Status putFeature(const std::string& name, const std::string& value);
    std::string feature(const std::string& name) const;
    // The variant of the engine's next game or position: Chess960 castles as the
    // king taking its rook. An engine without the feature cannot play Chess960;
    // normal chess is then no change and succeeds.
    Status setChess960(bool on);
    bool playsChess960() const;
    // One "SAN priority=P score=S" line per book move of the engine's own book.
    std::string bookMovesText() const;
    bool hasMultiLineMode() const;
    Status setMultiLines(int lines);
    std::string name() const;
    std::string icon() const { return feature(FEATURE_ICON); }
    std::string infoTabs() const { return feature(FEATURE_ENGINE_INFO_TABS); }
    std::filesystem::path creditsFile() const;
    // The engine's state as EngineStream under its class section.
    Status saveState(const SettingsRoot& settings) const;

    // ---- GetInfo, with the defaults when it fails ----
    int pawnValue() const { return pawnValue_; }
    int mateValue() const { return mateValue_; }
    int mateDepth() const { return mateDepth_; }
    int bookFlags() const { return bookFlags_; }

    // Called by the site on the owner thread.
    void deliverMainLine(const MAINVAR& line);
    void deliverNextMove(std::int16_t depth, std::int16_t movesToGo, EVAR move);
    void deliverMessage(std::int32_t id, std::int32_t p1, std::int32_t p2, std::string text);

  private:
    Status create(const EngineChoice& choice, const EngineSetup& setup);
    Status setUp(const EngineSetup& setup);

    std::shared_ptr<IApartment> apartment_;
    EngineHostListener* listener_ = nullptr;
    ComPtr<IChessEngine> engine_;
    ComPtr<EngineSite> site_;
    EngineChoice choice_;
    std::string announcedName_;
    std::string lastError_;
    CHSBRD board_{};
    int pawnValue_ = 128;
    int mateValue_ = 10000;
    int mateDepth_ = 64;
    int bookFlags_ = 0;
};

}  // namespace zw
