/*
 * Adds an Engine menu to each main frame and runs its four commands against the frame's current
 * game window. Each command looks up the current controller session and opens a dialog. It then
 * switches the session's engine, imports an engine through the wizard, or registers a native
 * library in a helper process. Results appear in non-modal message boxes that delete themselves.
 * switchEngine is the exported step that stores the choice, stops the running engine and loads the
 * new one, in that order.
 */
#include "zw/enginedialogs/engine_menu.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <memory>

#include "game_window.h"
#include "main_frame.h"
#include "zw/component_server.h"
#include "zw/enginedialogs/advanced_settings_dialog.h"
#include "zw/enginedialogs/detect_engines_dialog.h"
#include "zw/enginedialogs/import_wizard.h"
#include "zw/enginedialogs/plugin_registration.h"
#include "zw/enginedialogs/select_engine_dialog.h"
#include "zw/session/controller_session.h"
#include "zw/settings/default_directories.h"
#include "zw/settings/settings_root.h"

namespace zw::enginedialogs {

namespace {

session::ControllerSession* currentSession(frame::MainFrame& f) {
    frame::GameWindow* w = f.currentGameWindow();
    // Null when no game window is open or its session is not a controller session. Every command
    // treats null as no engine.
    return w ? dynamic_cast<session::ControllerSession*>(&w->session()) : nullptr;
}

std::filesystem::path profileDir(frame::MainFrame& f) {
    const auto* dirs = f.context().directories;
    // An empty path when the frame has no directory settings.
    return dirs ? dirs->path(CDefaultDirectories::EnginesPath) : std::filesystem::path();
}

void inform(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    // Never modal: the engine may still be starting behind it.
    auto* box =
        new QMessageBox(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Shows the host's last error text when loading the chosen engine fails. Does nothing when there
// is no session.
void switchEngineOf(frame::MainFrame& f, const EngineChoice& choice) {
    session::ControllerSession* s = currentSession(f);
    if (s && failed(switchEngine(*s, choice)))
        inform(&f, QMessageBox::Warning,
               QObject::tr("The engine could not be started:\n%1")
                   .arg(QString::fromStdString(s->program().host().lastError())));
}

void selectEngine(frame::MainFrame& f) {
    session::ControllerSession* s = currentSession(f);
    const EngineChoice current = s ? s->program().host().choice() : EngineChoice{};
    SelectEngineDialog dialog(profileDir(f), current, &f);
    if (dialog.exec() != QDialog::Accepted) return;
    // Picking the entry that is already running does nothing, so the engine is not restarted.
    if (auto chosen = dialog.selected(); chosen && !(*chosen == current))
        switchEngineOf(f, *chosen);
}

void importExecutable(frame::MainFrame& f, const std::filesystem::path& exe, int protocol,
                      const std::string& name) {
    ImportWizard wizard(profileDir(f), exe, &f);
    // A protocol of 0 means nothing was detected, and the wizard keeps its own defaults.
    if (protocol > 0) wizard.preset(protocol, name);
    if (wizard.exec() == QDialog::Accepted)
        inform(&f, QMessageBox::Information, QObject::tr("Module registration succeeded !"));
}

void importEngine(frame::MainFrame& f) {
    const QString file =
        QFileDialog::getOpenFileName(&f, QObject::tr("Engine Import"), QString(),
                                     QObject::tr("All engines (*);;Native engines (*.so)"));
    if (file.isEmpty()) return;
    const std::filesystem::path path = file.toStdString();
    // Libraries ending in .so are registered by running this program again as a child process,
    // with a 20 second limit. The child's output is shown when registration fails. All other files
    // go to the import wizard.
    if (path.extension() == ".so") {
        std::string output;
        const Status s = registerInChild(thisModulePath(), path, std::chrono::seconds(20), &output);
        inform(&f, succeeded(s) ? QMessageBox::Information : QMessageBox::Warning,
               succeeded(s) ? QObject::tr("Module registration succeeded !")
                            : QObject::tr("Error registering engine !\n%1")
                                  .arg(QString::fromStdString(output)));
        return;
    }
    importExecutable(f, path, 0, {});
}

void detectEngines(frame::MainFrame& f) {
    DetectEnginesDialog dialog(defaultEngineFolders(), &f);
    if (dialog.exec() != QDialog::Accepted) return;
    // The picked engine's detected protocol and name are preset in the wizard.
    if (auto picked = dialog.selected())
        importExecutable(f, picked->executable, picked->protocol, picked->name);
}

void advancedSettings(frame::MainFrame& f) {
    session::ControllerSession* s = currentSession(f);
    ComPtr<IChessExtProp> props;
    // props stays empty without a session or a loaded engine, or when the engine lacks the
    // interface. s is dereferenced only after props was filled.
    if (s && s->program().host().hasEngine())
        s->program().host().engine()->queryInterface(IChessExtProp::IID, props.putVoid());
    if (!props) {
        inform(&f, QMessageBox::Information, QObject::tr("This Engine has no advanced settings"));
        return;
    }
    AdvancedSettingsDialog dialog(props, QString::fromStdString(s->engineName()), &f);
    dialog.exec();
}

}  // namespace

Status switchEngine(session::ControllerSession& s, const EngineChoice& choice) {
    // Stored first: an empty profile key (a native engine) must not fall back
    // to the key remembered for the previous engine.
    if (const SettingsRoot* settings = s.program().settings()) storeChoice(*settings, choice);
    // The old engine is stopped before the new one is loaded from the stored class and profile
    // key. The load status becomes the result.
    s.stopEngine(3000);
    return s.loadEngine(choice.classText, choice.subKey);
}

void installEngineMenu() {
    // The extension runs once for each main frame, and the frame owns the new menu.
    frame::MainFrame::addExtension([](frame::MainFrame& f) {
        auto* menu = new QMenu(QObject::tr("E&ngine"), &f);
        menu->setObjectName(QStringLiteral("EngineMenu"));
        // Actions hold a guarded pointer, so a command triggered after the frame is gone does
        // nothing.
        QPointer<frame::MainFrame> frame(&f);
        auto add = [&](const QString& text, void (*run)(frame::MainFrame&)) {
            QAction* a = menu->addAction(text);
            QObject::connect(a, &QAction::triggered, &f, [frame, run] {
                if (frame) run(*frame);
            });
            return a;
        };
        add(QObject::tr("&Select Engine..."), selectEngine);
        add(QObject::tr("Engine &Import Wizard..."), importEngine);
        add(QObject::tr("&Detect Engines..."), detectEngines);
        menu->addSeparator();
        add(QObject::tr("&Advanced Settings..."), advancedSettings);
        // The Engine menu goes right before the Tools menu when the frame has one, and at the end
        // of the menu bar otherwise.
        QMenu* tools = f.menu(QStringLiteral("ToolsMenu"));
        if (tools)
            f.menuBar()->insertMenu(tools->menuAction(), menu);
        else
            f.menuBar()->addMenu(menu);
    });
}

}  // namespace zw::enginedialogs
