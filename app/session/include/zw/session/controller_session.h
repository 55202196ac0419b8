#pragma once
// The game window's session over the real game controller: the frame's
// commands become controller calls, and the controller's notifications refresh
// the window. One engine host serves every window of the program.
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zw/controller/game_controller.h"
#include "zw/enginehost/engine_host.h"
#include "zw/session/clock_watch.h"
#include "zw/settings/settings_root.h"
#include "zw/shell/game_session.h"

namespace zw {
class CConfig;
class QtApartment;
}  // namespace zw

namespace zw::session {

// What the program shares between its game windows.
class ProgramEngine {
  public:
    struct Folders {
        std::filesystem::path profileDir;   // relayon.ini and the engine profiles
        std::filesystem::path shippedList;  // relayon.ini of the program folder
        std::filesystem::path userData;     // TAVXLASTGAME.GME
        std::filesystem::path logs;         // LOGERROR.LOG
    };
    ProgramEngine(const SettingsRoot* settings, CConfig* config, Folders folders);
    ~ProgramEngine();

    EngineHost& host() { return *host_; }
    const SettingsRoot* settings() const { return settings_ ? &*settings_ : nullptr; }
    CConfig* config() const { return config_; }
    const Folders& folders() const { return folders_; }
    // The level the engine plays at; handed to every new controller.
    void setLevel(const LEVEL& level, std::string text);
    const LEVEL& level() const { return level_; }
    const std::string& levelText() const { return levelText_; }
    // The game whose controller the host reports to, and whose clocks it runs.
    void setCurrent(const void* game) { current_ = game; }
    bool isCurrent(const void* game) const { return current_ == game; }

  private:
    std::optional<SettingsRoot> settings_;
    CConfig* config_;
    Folders folders_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> host_;
    LEVEL level_{};
    std::string levelText_;
    const void* current_ = nullptr;
};

class ControllerSession final : public shell::GameSession, private View, private MainFrame {
  public:
    explicit ControllerSession(ProgramEngine& program);
    ~ControllerSession() override;

    GameController& controller() { return *controller_; }
    ClockWatch& clocks() { return *clocks_; }
    ProgramEngine& program() { return program_; }
    EngineHost& engineHost() { return program_.host(); }
    // A message of the controller (engine messages, game end) for the window to show;
    // the status line's text.
    std::function<void(const ChessMessage&)> onMessage;
    std::function<void(const std::string&)> onStatus;
    // What the engine writes for the engine-output view.
    std::function<void(const std::string&)> onEngineText;

    shell::GameCommandState commandState() const override;
    Status execute(int commandId) override;
    Status newGame() override;
    Status setPlayModes(int white, int black) override;
    Status startCompute() override;
    Status stopCompute() override;
    Status endGame(int result) override;
    int moveIndex() const override;
    int lastScore() const override { return controller_->lastScore(); }
    Status playMove(std::string_view move) override;
    Status setPgn(std::string_view pgn) override;
    Status setFen(std::string_view fen) override;
    Status setAnnotation(std::string_view text) override;
    std::string pgn() const override;
    std::string rawGame() const override;
    Status setRawGame(std::string_view bytes) override;
    void synchronizeEngine() override { controller_->synchronizeEngine(); }
    void giveHumanTheMove() override;
    void setSound(bool on) override { sound_ = on; }
    Status loadEngine(const std::string& engine, const std::string& subEngine) override;
    std::string engineName() const override;
    void stopEngine(int timeoutMs) override;
    std::string levelText() const override { return program_.levelText(); }
    shell::EngineProgress progress() const override { return progress_; }
    int clockSeconds(int color) const override;

  private:
    // View
    void onUpdate(View* sender, int code, const Hint* hint) override;
    // MainFrame
    void showMessage(const ChessMessage& m) override;
    void statusText(const std::string& text) override;
    void engineName(const std::string& name) override;
    void engineText(const std::string& text) override;

    void changed();

    ProgramEngine& program_;
    ComPtr<IPartitur4> game_;
    std::unique_ptr<GameController> controller_;
    std::unique_ptr<ClockWatch> clocks_;
    shell::EngineProgress progress_;
    bool sound_ = true;
};

}  // namespace zw::session
