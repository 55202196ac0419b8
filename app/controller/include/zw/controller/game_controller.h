#pragma once
// The game controller of one game window: who plays each colour, the one move
// routine every move goes through, starting and stopping the engine, engine
// results, game end, navigation, clocks and the last game. QtCore only; views
// and the frame attach through the interfaces of controller_links.h.
//
// Threads: everything runs on the user-interface thread. Engine results arrive
// as posted calls (see EngineHost); work that the frame would start with a
// posted message (the next search, a book move) is posted to this object's
// event queue, so no command ever runs inside another.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zw/controller/controller_links.h"
#include "zw/enginehost/engine_host.h"
#include "zw/partitur/ipartitur.h"

namespace zw {

class CConfig;
class SettingsRoot;

enum PlayMode : int { MODE_PLAYER = 0, MODE_COMPUTER = 1, MODE_REMOTE = 2 };

enum StateBits : std::uint32_t {
    STATE_COMPUTING = 0x01,
    STATE_EXPECT_MOVE = 0x02,
    STATE_ANALYZING = 0x04,
    STATE_STOPPED = 0x08,
    STATE_POSITION_ANALYSIS = 0x10,
    STATE_MATED = 0x20,
    STATE_STALEMATED = 0x40,
};

enum GameResult : int { RESULT_NONE = 0, RESULT_WHITE = 1, RESULT_BLACK = 2, RESULT_DRAWN = 3 };

// Who a move comes from: the duplicate check may be skipped for board input only.
enum class MoveSource { Board, Engine, Remote, Automation };

class GameController : public QObject, private EngineHostListener {
    Q_OBJECT

  public:
    // The game object must be given; the host may hold no engine.
    GameController(EngineHost& host, ComPtr<IPartitur4> game, QObject* parent = nullptr);
    ~GameController() override;

    // The engine host reports to one controller: the window that is current.
    // The newest controller is current; a shell calls this when windows change.
    void becomeCurrent();

    // ---- links (all optional; null objects otherwise) ----
    void addView(View* view);
    void removeView(View* view);
    void setFrame(MainFrame* frame);
    void setServer(ServerSession* server);
    void setDevices(Devices* devices);
    Devices& devices() const { return *devices_; }
    void setBook(BookMoves* book);
    BookMoves& book() const { return *book_; }
    // Settings "UserName", "UserSite", "UserEvent", "BookLearnFromDraws"; the
    // "Brain" and "General" records come from `config`.
    void setSettings(const SettingsRoot* settings, CConfig* config);
    // Where "TAVXLASTGAME.GME" lives.
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }
    // A search that brings no result for this long is given up (engine stopped,
    // state cleared, one message). Zero turns the bound off.
    void setSearchBound(std::chrono::milliseconds bound) { searchBound_ = bound; }
    void setFastStep(std::chrono::milliseconds step) { fastStep_ = step; }
    // Tells every view, as the controller's own changes do (devices, a match link).
    void notifyViews(int code, const Hint* hint = nullptr) { updateViews(nullptr, code, hint); }

    // ---- state ----
    IPartitur4* game() const { return game_.get(); }
    EngineHost& host() const { return host_; }
    // The settings records (null without settings): analysis jobs derive their
    // "Brain" record from these and consult the same book (`book()`).
    CConfig* config() const { return config_; }
    std::uint32_t state() const { return state_; }
    bool hasState(std::uint32_t bits) const { return (state_ & bits) != 0; }
    int whiteMode() const { return modes_[0]; }
    int blackMode() const { return modes_[1]; }
    int sideToMove() const;
    bool engineToMove() const;
    int provisionalResult() const { return provisional_; }
    int lastScore() const { return lastScore_; }
    bool learnable() const { return learnable_; }
    int autoRun() const { return autoRun_; }
    bool drawOffered() const { return drawOffered_; }
    // The message window that is open, as far as the frame has told.
    const std::optional<ChessMessage>& message() const { return message_; }
    // The frame closed the message window (its button or its timer).
    void messageClosed() { message_.reset(); }

    // ---- moves ----
    // A move made on the board (or a move list, a device): 0 when played.
    int userMove(const std::string& text, View* sender = nullptr, bool ctrlHeld = false);
    // The one routine every move passes. Negative: the game refused the move;
    // positive: the engine's refusal that could not be mended.
    int centralMove(const std::string& text, bool announce, bool animate, MoveSource source);
    // A move of the Remote side, given with the position it is played in.
    int remoteMove(const std::string& text, const std::string& fenBefore);

    // ---- engine ----
    bool startCompute(bool expectMove);
    // A search among the legal moves except `skip` (no book move is tried).
    bool startComputeAmong(const std::vector<EVAR>& skip);
    bool stopCompute(bool moveNow, bool wait);
    // Brings the engine to the game's variant (Chess960 or normal), position and
    // line; false when it cannot take them.
    bool synchronizeEngine();
    void stopGame();
    void startGame();
    int setPlayMode(int white, int black);

    // ---- analysis mode, idle pondering, the level, engine changes ----
    // Analysis mode on or off as the command does; false when refused.
    bool toggleAnalysisMode();
    bool analysisMode() const;
    // The framework calls this when the event queue is empty.
    void onIdle();
    // A level read by the caller (level files are the levels library's).
    void setLevel(const LEVEL& level);
    // The shell loaded another engine into the host.
    void engineLoaded();

    // ---- analysis jobs ----
    // A job that hands the engine positions of its own sets state 0x04: results
    // then reach it through asyncResult and are never played or followed by a
    // next search. False while the engine computes or a job runs.
    bool beginAnalysis();
    // Stops the engine without waiting and raises endAnalizeGame once.
    void endAnalysis(bool cancelled);

    // ---- draws and resignation ----
    void remoteOffersDraw() { drawOffered_ = true; }
    void declineDraw() { drawOffered_ = false; }
    // Accepting a pending offer draws the game; false without one.
    bool acceptDraw();
    // The side to move gives up (the user's command, or the Remote side).
    void resign(int side);

    // ---- results ----
    void endGame(int result);
    // The engine resigns (message 23) or the clock falls (message 21).
    void engineResigns();
    void timeForfeit(int loserSide);
    bool annotate(const std::string& text, bool keepExisting, std::int32_t index);

    // ---- navigation (false when refused or nothing moved) ----
    bool back();
    bool forward();
    bool forwardInVariation();
    bool mainVariation();
    bool goToMove(std::int32_t index);
    void fastForward();
    void fastBack();
    void stopAutoRun() { autoRun_ = 0; }

    // ---- clocks ----
    void storeClocks();
    void restoreClocks();

    // ---- game ----
    void newGame();
    bool loadPosition(const std::string& fen);
    Status replaceGame(ComPtr<IPartitur4> game);
    // The whole binary record, through a temporary file and a rename.
    Status saveLastGame();
    // Ignored (false) when missing, truncated or unreadable.
    bool loadLastGame();
    void setAnnotationOptions(bool mainLine, bool scoreDepth, bool time);

  signals:
    void moveEvent(const QString& move);
    void newGameEvent();
    void asyncResult(int score, const QString& line, bool expected);
    void gameEnded(int result);
    void endAnalizeGame(bool cancelled);

  private:
    // EngineHostListener
    void engineMainLine(const HintMainVar& hint) override;
    void engineNextMove(const HintNextMove& hint) override;
    void engineMessage(const HintChessMsg& msg) override;
    void engineNameChanged(const std::string& name) override;

    bool startSearch(bool expectMove, const std::vector<EVAR>* skip);
    void setBits(std::uint32_t bits) { state_ |= bits; }
    void clearBits(std::uint32_t bits) { state_ &= ~bits; }
    void updateViews(View* sender, int code, const Hint* hint = nullptr);
    void showMessage(int type, std::int32_t p1 = 0, std::int32_t p2 = 0,
                     const std::string& text = {});
    void log(const std::string& text);
    // Tells the engine the game's variant when it plays another; true then.
    bool matchEngineVariant();

    int playMove(const std::string& text, View* sender, bool ctrlHeld, MoveSource source);
    void processFinalResult(const HintMainVar& hint);
    void annotateEngineMove(const HintMainVar& hint);
    void updateProvisionalResult(int score);
    bool tryBookMove();
    void scheduleCompute();
    void armSearchBound();
    void searchBoundExpired();
    void decideGameEnd(bool mates, bool stalemate, int engineStatus);
    void learn(int result);
    void afterNavigation();
    void giveHumanTheMove();
    void setPlayerNames();
    void setLearningFile();
    void autoRunStep();
    bool navigationAllowed() const;
    bool opponentCanMate(int side) const;
    std::int32_t currentIndex() const;
    std::int32_t mainLinePlies(std::int32_t ix) const;
    std::int32_t previousInLine(std::int32_t ix) const;
    std::vector<std::int32_t> lineTo(std::int32_t ix) const;
    std::string settingString(const char* name) const;
    int settingInt(const char* name, int fallback) const;

    EngineHost& host_;
    ComPtr<IPartitur4> game_;
    std::vector<View*> views_;
    MainFrame nullFrame_;
    ServerSession nullServer_;
    Devices nullDevices_;
    BookMoves nullBook_;
    MainFrame* frame_ = &nullFrame_;
    ServerSession* server_ = &nullServer_;
    Devices* devices_ = &nullDevices_;
    BookMoves* book_ = &nullBook_;
    const SettingsRoot* settings_ = nullptr;
    CConfig* config_ = nullptr;
    std::filesystem::path dataFolder_;

    int modes_[2] = {MODE_PLAYER, MODE_COMPUTER};
    std::uint32_t state_ = 0;
    int autoRun_ = 0;
    bool stopping_ = false;
    bool learnable_ = true;
    bool openingLocked_ = false;
    bool detailsEdited_ = false;
    bool drawOffered_ = false;
    bool applyingRemote_ = false;
    bool ended_ = false;  // the game has its result; nothing more is decided
    bool computeQueued_ = false;
    int lastIdleIndex_ = -2;
    bool ctrlHeld_ = false;
    bool noEngineSaid_ = false;  // for the move being played from the board
    int provisional_ = 0;
    int lastScore_ = 0;
    bool insertMainLine_ = false, insertScoreDepth_ = false, insertTime_ = false;
    std::string bookList_;
    std::size_t nextBook_ = std::string::npos;
    std::optional<HintMainVar> lastHint_;
    std::optional<ChessMessage> message_;
    std::chrono::steady_clock::time_point computeStart_{};
    std::chrono::milliseconds searchBound_{std::chrono::minutes(10)};
    std::chrono::milliseconds fastStep_{200};
    QTimer searchTimer_;
    QTimer autoRunTimer_;
};

}  // namespace zw
