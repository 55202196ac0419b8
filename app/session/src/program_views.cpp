#include "zw/session/program_views.h"

#include <QMessageBox>
#include <QPointer>
#include <QSplitter>

#include "game_window.h"
#include "main_frame.h"
#include "shell_app.h"
#include "zw/board/board_view.h"
#include "zw/session/board_adapter.h"
#include "zw/session/controller_session.h"

namespace zw::session {

ProgramViews::ProgramViews() = default;

ProgramViews::~ProgramViews() {
    frame::setSessionFactory({});
    frame::GameWindow::viewFactory = {};
    if (engine_) engine_->host().release();
    engine_.reset();
}

void ProgramViews::install() {
    frame::setSessionFactory([this](const frame::FrameContext& ctx) {
        if (!engine_) {
            ProgramEngine::Folders folders;
            if (ctx.directories) {
                folders.profileDir = ctx.directories->path(CDefaultDirectories::EnginesPath);
                folders.userData = ctx.directories->bases().userData;
                folders.logs = ctx.directories->path(CDefaultDirectories::LogPath);
            }
            folders.shippedList = ctx.programFolder / "relayon.ini";
            engine_ = std::make_unique<ProgramEngine>(&ctx.root, ctx.config, folders);
        }
        return std::unique_ptr<shell::GameSession>(new ControllerSession(*engine_));
    });

    frame::GameWindow::viewFactory = [](frame::GameWindow& window) -> QWidget* {
        auto* session = dynamic_cast<ControllerSession*>(&window.session());
        if (!session) return nullptr;
        auto* splitter = new QSplitter(Qt::Horizontal, &window);
        auto* board = new board::CBoardView(splitter);
        board->setObjectName(QStringLiteral("CBoardView"));
        board->setMinimumSize(240, 240);
        auto* adapter = new BoardAdapter(session->controller(), board);
        // The adapter lives as long as the board shows the game.
        QObject::connect(board, &QObject::destroyed, [adapter] { delete adapter; });
        splitter->addWidget(board);
        QPointer<frame::GameWindow> guard(&window);
        // Engine and game-end messages: never modal, they may come from the event queue.
        session->onMessage = [guard](const ChessMessage& m) {
            if (!guard || m.text.empty()) return;
            auto* box = new QMessageBox(QMessageBox::Information, guard->windowTitle(),
                                        QString::fromStdString(m.text), QMessageBox::Ok, guard);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
        return splitter;
    };
}

}  // namespace zw::session
