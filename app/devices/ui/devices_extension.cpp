#include "devices_extension.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <iostream>

#include "game_window.h"
#include "main_frame.h"
#include "zw/board/board_view.h"
#include "zw/devices/device_set.h"
#include "zw/session/controller_session.h"

namespace zw::devices {

namespace {

constexpr const char* kAttached = "zwDevicesAttached";

std::vector<std::filesystem::path> deviceFolders(const frame::FrameContext& ctx) {
    std::vector<std::filesystem::path> folders;
    if (ctx.directories) folders.push_back(ctx.directories->path(CDefaultDirectories::DevicesPath));
    // The plug-ins shipped with the program, when the setting points elsewhere.
    const auto shipped = ctx.programFolder / "devices";
    if (folders.empty() || folders.front() != shipped) folders.push_back(shipped);
    return folders;
}

void showPlain(QWidget* parent, const QString& title, const std::string& text, bool warning) {
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title,
                                QString::fromStdString(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);  // device text is outside input
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void attach(frame::MainFrame& frame, frame::GameWindow& window) {
    if (window.property(kAttached).toBool()) return;
    window.setProperty(kAttached, true);
    auto* session = dynamic_cast<session::ControllerSession*>(&window.session());
    if (!session) return;
    GameController& controller = session->controller();
    std::string list;
    frame.context().root.readString("Settings", "LoadDevices", list);
    if (list.empty()) return;

    QPointer<frame::GameWindow> win(&window);
    DeviceSet::Hooks hooks;
    hooks.setupMode = [win] {
        const auto* board = win ? win->findChild<board::CBoardView*>() : nullptr;
        return board && board->inSetup();
    };
    hooks.showText = [win](const std::string& text) {
        showPlain(win, QObject::tr("Device"), text, false);
    };
    shell::SoundService* sounds = frame.context().sounds;
    hooks.eventSound = [sounds](int n) {
        if (sounds) sounds->playEvent(n);
    };
    hooks.error = [win](const std::string& text) {
        std::cerr << "tavlux96: " << text << '\n';
        showPlain(win, QObject::tr("Devices"), text, true);
    };
    // The controller owns the devices: they close when its game window does.
    auto* set = new DeviceSet(controller, std::move(hooks), &controller);
    set->load(deviceFolders(frame.context()), list);
    if (set->size() == 0) {
        delete set;
        return;
    }
    controller.setDevices(set);
    set->sides(controller.whiteMode(), controller.blackMode());
    std::cerr << "tavlux96: trace: devices loaded " << set->size() << '\n';
}

void attachAll(frame::MainFrame& frame) {
    for (frame::GameWindow* w : frame.gameWindows()) attach(frame, *w);
}

}  // namespace

void installDevices() {
    frame::MainFrame::addExtension([](frame::MainFrame& f) {
        QPointer<frame::MainFrame> frame(&f);
        if (auto* area = f.findChild<QMdiArea*>())
            QObject::connect(area, &QMdiArea::subWindowActivated, &f, [frame] {
                if (frame) attachAll(*frame);
            });
        QObject::connect(&f, &frame::MainFrame::gameWindowShown, &f, [frame] {
            if (frame) attachAll(*frame);
        });
    });
}

}  // namespace zw::devices
