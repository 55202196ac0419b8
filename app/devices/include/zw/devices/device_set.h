#pragma once
// The external devices of one game window: plug-ins loaded from the devices
// folders, told about moves, sides, games and results by the controller, and
// reporting back boards, moves, texts, capabilities and clock times.
//
// Threads: every call to a plug-in is made on the thread that owns this object
// (the user-interface thread), one device after another in load order. Reports
// a plug-in makes from its own threads are copied and handled later on that
// thread, in order.
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zw/controller/game_controller.h"

namespace zw::devices {

class DeviceSet final : public QObject, public Devices {
    Q_OBJECT
  public:
    static constexpr std::size_t kMaxDevices = 10;

    // What the window around the game offers; each may be left empty.
    struct Hooks {
        std::function<bool()> setupMode;
        std::function<void(const std::string&)> showText;  // stays open until closed
        std::function<void(int)> eventSound;
        std::function<void(const std::string&)> error;  // load failures
    };

    // A library in a devices folder that has the entry point, as the devices
    // page lists it: its file name and the name it gives itself.
    struct Available {
        std::string file, name;
    };
    static std::vector<Available> available(const std::vector<std::filesystem::path>& folders);
    // Loads `file` for a moment and asks it to show its settings; false when
    // it does not load or has none.
    static bool showSettingsOf(const std::filesystem::path& file, void* parent);

    DeviceSet(GameController& controller, Hooks hooks, QObject* parent = nullptr);
    // Closes and unloads every device.
    ~DeviceSet() override;

    // Loads the ";"-separated library file names, each looked up in `folders`
    // in order; names with a directory part are refused. Returns how many were
    // kept; every failure goes to Hooks::error.
    std::size_t load(const std::vector<std::filesystem::path>& folders, const std::string& names);
    std::size_t size() const { return devices_.size(); }
    std::string name(std::size_t index);
    int capabilities(std::size_t index) const;
    // Shows a device's own settings; false when it has none.
    bool showSettings(std::size_t index, void* parent);

    // A report of the device at `index`, on the owning thread.
    int handleReport(std::size_t index, int type, const void* data, int size);

    // Devices (the controller's calls)
    void move(const std::string& text) override;
    void sides(int white, int black) override;
    void newGame() override;
    void result(int result) override;
    void header() override;

    // The sides code for the play modes (and setup mode).
    int sidesCode(int white, int black) const;

  private:
    struct Device;
    static int reportThunk(void* cookie, int type, const void* data, int size);
    void emitError(const std::string& text);
    void closeAll();

    GameController& controller_;
    Hooks hooks_;
    std::vector<std::unique_ptr<Device>> devices_;
    bool closing_ = false;  // the controller may already be gone
};

}  // namespace zw::devices
