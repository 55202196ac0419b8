#pragma once
// A game window's parts without a display: a real game object and controller
// over an engine host that holds no engine, a private home per run, and games
// read from PGN.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "private_home.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/qt/qt_apartment.h"

namespace zw::test {

inline void ensureWidgetApp(const char* name) {
    static int argc = 1;
    static std::string stored = name;
    static char* argv[] = {stored.data(), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// A controller whose two sides are players, so nothing asks for a search.
struct GameWindowParts {
    explicit GameWindowParts(const std::string& pgn = {}) {
        apartment = QtApartment::create();
        host = std::make_unique<EngineHost>(apartment);
        auto game = createGame();
        if (!pgn.empty()) loaded = game->put_PGN(pgn) == S_OK;
        controller = std::make_unique<GameController>(*host, game);
        controller->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    }
    ~GameWindowParts() {
        controller.reset();
        host.reset();
    }
    IPartitur4* game() const { return controller->game(); }

    std::shared_ptr<QtApartment> apartment;
    std::unique_ptr<EngineHost> host;
    std::unique_ptr<GameController> controller;
    bool loaded = true;
};

}  // namespace zw::test
