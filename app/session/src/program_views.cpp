/*
 * ProgramViews ties the session layer into the main frame through static hooks: an extension run
 * for each frame, the session factory, and GameWindow's factories for views, the clocks dialog and
 * the level dialog. The first session creates the single ProgramEngine, loads the level recorded
 * for the remembered engine and checks once for the session bus; every later session shares that
 * engine. Level changes from the dialog, bus clients or macros all go through applyLevel. Macro
 * automation falls back to objects owned here when the bus has none, and the destructor removes
 * every hook before it releases the engine.
 */
#include "zw/session/program_views.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <iostream>

#include "game_window.h"
#include "macros_extension.h"
#include "main_frame.h"
#include "shell_app.h"
#include "zw/automation/automation_service.h"
#include "zw/automation/controller_automation.h"
#include "zw/automation/database_automation.h"
#ifdef ZW_WITH_DATABASES
#include "zw/databases_ui/database_center.h"
#include "zw/databases_ui/database_window.h"
#endif
#include "zw/board/board_settings.h"
#include "zw/board/board_view.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/levels/clock_logic.h"
#include "zw/levels/level_file.h"
#include "zw/levels/recorded_level.h"
#include "zw/levelsui/clocks_dialog.h"
#include "zw/levelsui/level_dialog.h"
#include "zw/pieces/piece_set.h"
#include "zw/session/board_adapter.h"
#include "zw/session/clock_pane.h"
#include "zw/session/controller_session.h"
#include "zw/settings/config.h"
#include "zw/views/engine_output_view.h"
#include "zw/views/histo_view.h"
#include "zw/views/moves_view.h"
#include "zw/views/stats_view.h"

namespace zw::session {

QWidget* makeSideViews(ControllerSession& session, QWidget* parent) {
    GameController& controller = session.controller();
    auto* side = new QSplitter(Qt::Vertical, parent);
    auto* moves = new CMovesView(controller, side);
    moves->setObjectName(QStringLiteral("CMovesView"));
    auto* histo = new CHistoView(controller, side);
    histo->setObjectName(QStringLiteral("CHistoView"));
    auto* stats = new CStatsView(side);
    stats->setObjectName(QStringLiteral("CStatsView"));
    auto* output = new CEngineOutputView(side);
    output->setObjectName(QStringLiteral("CEngineOutputView"));
    EngineHost& host = session.program().host();
    // The tabs are empty whenever no engine is loaded.
    output->setTabsSource([&host] { return host.hasEngine() ? host.infoTabs() : std::string(); });
    // The QPointer drops engine text that arrives after the output view is gone.
    session.onEngineText = [output = QPointer<CEngineOutputView>(output)](const std::string& t) {
        if (output) output->appendText(t);
    };
    // Each view is registered with the controller here and unregistered when its widget is
    // destroyed, so the controller holds no dead view.
    for (View* v : std::initializer_list<View*>{moves, histo, stats, output}) controller.addView(v);
    for (QWidget* w : std::initializer_list<QWidget*>{moves, histo, stats, output}) {
        View* v = dynamic_cast<View*>(w);
        QObject::connect(w, &QObject::destroyed, [&controller, v] { controller.removeView(v); });
    }
    // Moves, histogram, statistics and engine output share the height in the ratio 3:2:2:1.
    side->setStretchFactor(0, 3);
    side->setStretchFactor(1, 2);
    side->setStretchFactor(2, 2);
    side->setStretchFactor(3, 1);
    // Fills the move list once from the current game.
    moves->rebuild();
    return side;
}

ProgramViews::ProgramViews() = default;

ProgramViews::~ProgramViews() {
    // The hooks are removed first, so no new frame or session can capture this object while it is
    // torn down. Automation objects are then dropped before the bus, and the engine is released
    // before it is destroyed.
    frame::MainFrame::clearExtensions();
    macroAutomation_.clear();
    macroDatabases_.reset();
    bus_.reset();
    frame::setSessionFactory({});
    frame::GameWindow::viewFactory = {};
    frame::GameWindow::levelDialog = {};
    frame::GameWindow::clocksDialog = {};
    if (engine_) engine_->host().release();
    engine_.reset();
}

void ProgramViews::install() {
    // Runs for every frame that is built, so frame_ names the latest one.
    frame::MainFrame::addExtension([this](frame::MainFrame& f) {
        frame_ = &f;
        QObject::connect(&f, &QObject::destroyed, [this, p = &f] {
            // A later frame may already have replaced frame_, so only the matching frame clears
            // it.
            if (frame_ == p) frame_ = nullptr;
        });
        addMacrosMenu(f, [this](GameController& c) { return automationFor(c); });
        // The engine options go to the engine whenever the user changes them.
        QObject::connect(&f, &frame::MainFrame::optionsApplied, &f, [this] {
            if (engine_ && engine_->config())
                engine_->host().setBrainOptions(engine_->config()->find<CConfigBrain>());
        });
    });
    frame::setSessionFactory([this](const frame::FrameContext& ctx) {
        // The engine is created by the first session only; later sessions reuse it along with the
        // level roots and clock faces set here.
        if (!engine_) {
            ProgramEngine::Folders folders;
            if (ctx.directories) {
                folders.profileDir = ctx.directories->path(CDefaultDirectories::EnginesPath);
                folders.userData = ctx.directories->bases().userData;
                folders.logs = ctx.directories->path(CDefaultDirectories::LogPath);
            }
            folders.shippedList = ctx.programFolder / "relayon.ini";
            engine_ = std::make_unique<ProgramEngine>(&ctx.root, ctx.config, folders);
            if (ctx.directories) {
                levelRoot_ = ctx.directories->path(CDefaultDirectories::LevelRoot);
                customLevelRoot_ = ctx.directories->path(CDefaultDirectories::CustomLevelRoot);
                clockFaces_ = ctx.directories->path(CDefaultDirectories::BitmapPath);
            }
            // The level recorded for the remembered engine, before it loads.
            const std::string section = engineSection(rememberedChoice(ctx.root));
            // The recorded level is looked up under the remembered engine's section before any
            // engine has loaded.
            const auto path = levels::recordedLevel(ctx.root, section, levelRoot_);
            LEVEL level{};
            std::string error;
            if (levels::readLevelFile(path, level, error))
                engine_->setLevel(level, levels::levelPaneText(path.string()));
            else
                std::cerr << "tavlux96: level " << path << ": " << error << '\n';
        }
        auto session = std::make_unique<ControllerSession>(*engine_);
        // The bus is tried only once for the whole program, on the first session, and only when
        // automationEnabled allows it from the command line and settings.
        if (!busChecked_) {
            busChecked_ = true;
            if (automationEnabled(QCoreApplication::arguments(), engine_->settings()))
                bus_.reset(AutomationService::start(QDBusConnection::sessionBus()));
            if (bus_) linkDatabases(bus_->databases());
        }
        // Each new session's controller is published on the bus; when publishing gives null, no
        // level hooks are added.
        if (bus_)
            if (ControllerAutomation* a = bus_->publish(session->controller(), engine_->host()))
                linkLevels(*a);
        return std::unique_ptr<shell::GameSession>(std::move(session));
    });

    frame::GameWindow::viewFactory = [this](frame::GameWindow& window) -> QWidget* {
        auto* session = dynamic_cast<ControllerSession*>(&window.session());
        // Sessions of any other type get no views.
        if (!session) return nullptr;
        auto* splitter = new QSplitter(Qt::Horizontal, &window);
        // The clocks above the board, as on a tournament table.
        auto* column = new QWidget(splitter);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(2);
        auto* clock =
            makeClockPane(*session, engine_ ? engine_->settings() : nullptr, clockFaces_, column);
        columnLayout->addWidget(clock);
        auto* board = new board::CBoardView(column);
        columnLayout->addWidget(board, 1);
        board->setObjectName(QStringLiteral("CBoardView"));
        board->setMinimumSize(240, 240);
        // The built-in figurines until the user picks another set.
        static const std::shared_ptr<const pieces::PieceSet> figurines = pieces::makeFigurineSet();
        board->setPieceSet(figurines);
        if (const SettingsRoot* settings = engine_ ? engine_->settings() : nullptr) {
            CConfigGeneral* general =
                engine_->config() ? engine_->config()->find<CConfigGeneral>() : nullptr;
            board::BoardOptions options = board->options();
            if (general) options = board::withGeneralRecord(options, *general);
            // Board options start from the general config record, and the board settings section
            // overrides them.
            board->setOptions(board::readBoardSection(*settings, options));
            QObject::connect(board, &board::CBoardView::optionsChanged, board,
                             [settings, general, board](const board::BoardOptions& o) {
                                 // Changes are written back to both the config record and the
                                 // settings; only a failed settings write shows a warning.
                                 if (general) board::putGeneralRecord(o, *general);
                                 if (board::writeBoardSection(*settings, o)) return;
                                 QMessageBox box(
                                     QMessageBox::Warning, board->window()->windowTitle(),
                                     QStringLiteral("The board options could not be saved."),
                                     QMessageBox::Ok, board);
                                 box.exec();
                             });
        }
        GameController& controller = session->controller();
        auto* adapter = new BoardAdapter(controller, board);
        // The adapter lives as long as the board shows the game.
        QObject::connect(board, &QObject::destroyed, [adapter] {
            // The adapter's destructor calls back into its board while it still holds one, so the
            // dying board is forgotten before the delete.
            adapter->forgetView();
            delete adapter;
        });
        splitter->addWidget(column);

        QWidget* side = makeSideViews(*session, splitter);
        splitter->addWidget(side);
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 2);
        // The guard lets messages that arrive after the window has closed be dropped.
        QPointer<frame::GameWindow> guard(&window);
        // Engine and game-end messages: never modal, they may come from the event queue.
        session->onMessage = [guard](const ChessMessage& m) {
            if (!guard || m.text.empty()) return;
            auto* box = new QMessageBox(QMessageBox::Information, guard->windowTitle(),
                                        QString::fromStdString(m.text), QMessageBox::Ok, guard);
            box->setTextFormat(Qt::PlainText);
            // open() and delete-on-close keep the box non-modal and free it once it is dismissed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
        return splitter;
    };

    frame::GameWindow::clocksDialog = [this](frame::GameWindow& window) {
        auto* session = dynamic_cast<ControllerSession*>(&window.session());
        if (!session || !engine_) return;
        EngineHost& host = engine_->host();
        GameController& controller = session->controller();
        levels::ClockSource source;
        // A failed read returns the zero-initialised CLOCKS.
        source.read = [&host] {
            CLOCKS c{};
            host.getClocks(&c);
            return c;
        };
        source.countsDown = [this] { return levels::countsDown(engine_->level()); };
        // The controller stores the clocks only after the host has accepted them; a refused set
        // returns false to the dialog.
        source.set = [&host, &controller](const CLOCKS& c) {
            if (failed(host.putClocks(c))) return false;
            controller.storeClocks();
            return true;
        };
        levels::ClocksDialog dialog(std::move(source), &window);
        dialog.exec();
        // The window is notified after the dialog closes, whatever was done in it.
        if (session->onChanged) session->onChanged();
    };

    frame::GameWindow::levelDialog = [this](frame::GameWindow& window) {
        auto* session = dynamic_cast<ControllerSession*>(&window.session());
        // Settings are required because the chosen level is recorded per engine section.
        if (!session || !engine_ || !engine_->settings()) return;
        const SettingsRoot& settings = *engine_->settings();
        const EngineChoice choice = engine_->host().choice();
        const std::string section = engineSection(choice);
        levels::LevelDialog dialog(levelRoot_, customLevelRoot_,
                                   levels::EngineFilter{choice.classText, choice.subKey},
                                   levels::recordedLevel(settings, section, levelRoot_), &window);
        if (dialog.exec() != QDialog::Accepted) return;
        std::string error;
        if (!applyLevel(session->controller(), dialog.selectedPath(), error)) {
            QMessageBox box(QMessageBox::Warning, window.windowTitle(),
                            QString::fromStdString(error), QMessageBox::Ok, &window);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
        if (session->onChanged) session->onChanged();
    };
}

void ProgramViews::linkLevels(ControllerAutomation& automation) {
    // Clients and macros name levels inside the program's roots, as the dialog does.
    automation.setLevelRoots({levelRoot_, customLevelRoot_});
    // A level named by a client or macro is applied the same way as the dialog's; a failure is
    // logged and returned as E_INVALIDARG.
    automation.setLevelLoader(
        [this, ctl = &automation.controller()](const std::filesystem::path& file) -> Status {
            std::string error;
            if (applyLevel(*ctl, file, error)) return S_OK;
            std::cerr << "tavlux96: level " << file << ": " << error << '\n';
            return E_INVALIDARG;
        });
}

void ProgramViews::linkDatabases(DatabaseRegistry& registry) {
#ifdef ZW_WITH_DATABASES
    // Databases opened through automation go to the database center of the latest frame; with no
    // frame the open fails with a message.
    registry.setOpener([this](const std::filesystem::path& path, std::string& error) {
        auto* center = frame_ ? dbui::DatabaseCenter::of(*frame_) : nullptr;
        if (!center) {
            error = "No main window to show the database in.";
            return LentDatabase{};
        }
        dbui::DatabaseWindow* w = center->openQuietly(QString::fromStdString(path.string()), error);
        // The window lends its document; a failed open gives an empty LentDatabase.
        return w ? LentDatabase{&w->doc(), w} : LentDatabase{};
    });
#else
    (void)registry;  // opened without a window
#endif
}

ControllerAutomation* ProgramViews::automationFor(GameController& controller) {
    // An automation object published on the bus is preferred.
    if (bus_)
        if (ControllerAutomation* a = bus_->automationOf(controller)) return a;
    // Without the engine no automation object can be built, so null is returned.
    if (!engine_) return nullptr;
    // There is one own automation object per controller, created on the first request.
    auto& own = macroAutomation_[&controller];
    if (!own) {
        own = std::make_unique<ControllerAutomation>(controller, engine_->host());
        linkLevels(*own);
        // One registry is shared by every own automation object and is created along with the
        // first of them.
        if (!macroDatabases_) {
            macroDatabases_ = std::make_unique<DatabaseRegistry>();
            linkDatabases(*macroDatabases_);
        }
        own->setDatabases(macroDatabases_.get());
        // The entry is erased when the controller is destroyed. The automation object is the
        // connection's context, so the connection lapses if that object goes first.
        QObject::connect(&controller, &QObject::destroyed, own.get(),
                         [this, c = &controller] { macroAutomation_.erase(c); });
    }
    return own.get();
}

bool ProgramViews::applyLevel(GameController& controller, const std::filesystem::path& path,
                              std::string& error) {
    if (!engine_ || !engine_->settings()) {
        error = "no engine settings";
        return false;
    }
    LEVEL level{};
    // A file that fails to read changes nothing.
    if (!levels::readLevelFile(path, level, error)) return false;
    // The level is recorded under the current engine's section, then given to the engine (pushed
    // only if one is loaded), then to the game, whose clocks are stored last.
    levels::recordLevel(*engine_->settings(), engineSection(engine_->host().choice()), path);
    engine_->setLevel(level, levels::levelPaneText(path.string()));
    controller.setLevel(level);
    controller.storeClocks();
    return true;
}

}  // namespace zw::session
