/*
 * Puts a console's automation on the session bus as a ConsoleAdaptor under a numbered path and
 * turns failing statuses into bus errors. publish registers the object with its slots and
 * properties, and the ConsoleBus it returns owns that object and unregisters the path when
 * destroyed. Each slot passes the automation's status to fail, which sends an error reply only for
 * failures of calls made over the bus.
 */
#include "zw/ics/console_bus.h"

#include <atomic>

#include "console_adaptor.h"
#include "zw/ics/text_codec.h"

namespace zw::ics {
namespace {

const QString kFailed = QStringLiteral("org.velmora.Zugwerk6.Error.Failed");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

}  // namespace

void ConsoleAdaptor::fail(Status s) {
    // Successes and direct calls from C++ return without a reply.
    if (!failed(s) || !calledFromDBus()) return;
    // The status in eight hex digits: 42 gives "0x0000002a: " followed by its text.
    const QString text = QStringLiteral("0x%1: %2")
                             .arg(static_cast<quint32>(s), 8, 16, QLatin1Char('0'))
                             .arg(QString::fromStdString(statusText(s)));
    sendErrorReply(s == E_INVALIDARG ? kInvalidArgs : kFailed, text);
}

void ConsoleAdaptor::SetHostType(int type) {
    fail(a_.setHostType(type));
}

void ConsoleAdaptor::DoMove(const QString& move) {
    // A move is a few characters; anything longer is no move.
    if (move.size() > 16) return fail(E_INVALIDARG);
    fail(a_.doMove(stripControls(move.toStdString())));
}

void ConsoleAdaptor::NewGame() {
    fail(a_.newGame());
}

void ConsoleAdaptor::Connect(bool on) {
    fail(a_.connect(on));
}

std::unique_ptr<ConsoleBus> ConsoleBus::publish(QDBusConnection bus,
                                                ConsoleAutomation& automation) {
    if (!bus.isConnected()) return nullptr;
    // Numbers only grow within the process, so two consoles never share a path; the first is
    // .../Console/1.
    static std::atomic<int> next{1};
    const QString path = QStringLiteral("/org/velmora/Zugwerk6/Console/%1").arg(next++);
    auto object = std::make_unique<ConsoleAdaptor>(automation);
    if (!bus.registerObject(
            path, object.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        qWarning("automation: cannot register %s", qPrintable(path));
        return nullptr;
    }
    return std::unique_ptr<ConsoleBus>(new ConsoleBus(bus, path, std::move(object)));
}

ConsoleBus::ConsoleBus(QDBusConnection bus, QString path, std::unique_ptr<ConsoleAdaptor> object)
    : bus_(std::move(bus)), path_(std::move(path)), object_(std::move(object)) {}

ConsoleBus::~ConsoleBus() {
    // Runs before object_ is destroyed, so the bus never holds a deleted object.
    bus_.unregisterObject(path_);
}

}  // namespace zw::ics
