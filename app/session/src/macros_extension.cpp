/*
 * Adds the Macros menu to a main frame, built from four callbacks. One gives the automation object
 * of the current game window's controller through automationOf. One gives the active MDI
 * sub-window when it is a macro window. One creates new macro windows as document windows. The
 * last pair gets and sets the macros folder, kept as the frame's TbsPath directory.
 */
#include "macros_extension.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "game_window.h"
#include "main_frame.h"
#include "zw/macros/macro_window.h"
#include "zw/session/controller_session.h"

namespace zw::session {

void addMacrosMenu(frame::MainFrame& frame, AutomationOf automationOf) {
    frame::MainFrame* f = &frame;
    auto current = [f, automationOf]() -> ControllerAutomation* {
        frame::GameWindow* window = f->currentGameWindow();
        // A window whose session is not a ControllerSession gives no automation, so macros then
        // have no Engine.
        auto* session = window ? dynamic_cast<ControllerSession*>(&window->session()) : nullptr;
        return session ? automationOf(session->controller()) : nullptr;
    };
    auto active = [f]() -> MacroWindow* {
        auto* area = f->findChild<QMdiArea*>(QStringLiteral("MdiArea"));
        QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
        return sub ? qobject_cast<MacroWindow*>(sub->widget()) : nullptr;
    };
    auto create = [f, current]() -> MacroWindow* {
        auto* window = new MacroWindow(current);
        window->setObjectName(QStringLiteral("MacroWindow"));
        window->setWindowTitle(QStringLiteral("Macro"));
        f->addDocumentWindow(window);
        return window;
    };
    const frame::FrameContext& ctx = f->context();
    // ctx is captured by reference, so these callbacks depend on the frame's context living as
    // long as the menu.
    auto folder = [&ctx]() -> QString {
        return ctx.directories ? QString::fromStdString(
                                     ctx.directories->directory(CDefaultDirectories::TbsPath))
                               : QString();
    };
    auto setFolder = [&ctx](const QString& dir) {
        if (ctx.directories) ctx.directories->setDirectory("TbsPath", dir.toStdString());
    };
    QMenu* menu = createMacrosMenu(f, active, create, folder, setFolder);
    menu->setObjectName(QStringLiteral("MacrosMenu"));
    QMenu* tools = f->menu(QStringLiteral("ToolsMenu"));
    // The menu goes just before the Tools menu when the frame has one, and is appended otherwise.
    if (tools)
        f->menuBar()->insertMenu(tools->menuAction(), menu);
    else
        f->menuBar()->addMenu(menu);
}

}  // namespace zw::session
