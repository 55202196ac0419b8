/*
 * Turns SIGTERM, SIGINT and SIGHUP into the terminationRequested signal. The handler writes one
 * byte into a non-blocking pipe, and a QSocketNotifier on the read end wakes the event loop, which
 * drains the pipe and emits once per wake-up. The destructor restores the default actions before
 * closing the pipe.
 */
#include "signal_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace zw::frame {
namespace {

int gPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Nothing else is async-signal-safe here; a full pipe already holds a request.
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
}

}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    // If the pipe cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
        emit terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

SignalBridge::~SignalBridge() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
    delete notifier_;
    notifier_ = nullptr;
    if (gPipe[0] >= 0) ::close(gPipe[0]);
    if (gPipe[1] >= 0) ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace zw::frame
