// Serves a game window on the session bus while the Python client times FEN
// reads, then times a Lua handler on the move event.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "zw/automation/automation_service.h"
#include "zw/automation/controller_dispatch.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_host.h"
#include "zw/macros/macro_host.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

int main(int argc, char** argv) {
    using namespace zw;
    QCoreApplication app(argc, argv);
    // A fixed directory under the system temp path, shared across runs and not removed afterwards.
    const auto home = std::filesystem::temp_directory_path() / "zw_automation_bench";
    std::filesystem::create_directories(home / "config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // The registry directory is set both through the environment and directly, to the same config
    // folder.
    setenv("ZW_REGISTRY_DIR", (home / "config").c_str(), 1);
    setRegistryDir(home / "config");

    auto apartment = QtApartment::create();
    EngineHost host(apartment);  // no engine: the calls measured never search
    GameController ctl(host, createGame());
    // Five plies are played first, so the FEN reads the client times see a position other than the
    // initial one.
    for (const char* m : {"e4", "e5", "Nf3", "Nc6", "Bb5"}) ctl.userMove(m);

    std::unique_ptr<AutomationService> service(
        AutomationService::start(QDBusConnection::sessionBus()));
    if (!service) return 1;
    ControllerAutomation* automation = service->publish(ctl, host);

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    // The Python client gets the mode "bench" and the bus name to call. The loop pumps events
    // until the client exits, five minutes at most, and its exit code becomes this program's exit
    // code.
    client.start("/usr/bin/python3", {ZW_SOURCE_DIR "/app/automation/tests/bus_client.py", "bench",
                                      service->serviceName()});
    apartment->pumpUntil([&] { return client.state() == QProcess::NotRunning; },
                         std::chrono::minutes(5));

    auto dispatch = makeObject<ControllerDispatch>(*automation);
    MacroHost macro(ComPtr<IDispatch>(dispatch.get()), &automation->events());
    // The Lua handler only adds the move text's length to a global, so what is timed is the
    // dispatch into Lua rather than any work.
    macro.run("n = 0\nfunction Engine_DoMove(m) n = n + #m end\n");
    auto perEvent = [&] {
        std::vector<double> us;
        for (int i = 0; i < 20000; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            automation->events().fire(EVENT_DO_MOVE, {Variant("Nf3")});
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        std::sort(us.begin(), us.end());
        // Returns the median. With 20000 samples this is the element at index 10000 after sorting.
        return us[us.size() / 2];
    };
    const double with = perEvent();
    // With the macro stopped, the same loop measures firing the event with no handler, as a
    // baseline.
    macro.stop();
    const double without = perEvent();
    std::printf("Lua handler per move event: median %.2f us (%.2f us without a macro)\n", with,
                without);
    return client.exitCode();
}
