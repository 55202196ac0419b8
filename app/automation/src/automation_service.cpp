/*
 * Publishes the program's game windows and opened databases on a D-Bus connection for outside
 * clients. start claims the service name and registers the application object. publish then gives
 * each GameController its own ControllerAutomation and adaptor at a numbered Game path, and the
 * DatabaseRegistry's opened signal puts each new database at a numbered Database path. games_ maps
 * controllers to their entries and is the state shared by unpublish, setCurrent, pathOf and
 * automationOf. The application adaptor's current game follows publish and unpublish, and teardown
 * unregisters every path before giving back the name.
 */
#include "zw/automation/automation_service.h"

#include <unistd.h>

#include <QDBusConnectionInterface>

#include "dbus_adaptors.h"
#include "zw/settings/settings_root.h"

namespace zw {

// The command-line switch overrides the setting. Otherwise only a stored value of exactly "0"
// turns automation off, so a missing settings object or an unreadable entry leaves it on.
bool automationEnabled(const QStringList& arguments, const SettingsRoot* settings) {
    if (arguments.contains(QStringLiteral("--no-automation"))) return false;
    std::string value;
    if (settings && settings->readString("Settings", "Automation", value) == S_OK)
        return value != "0";
    return true;
}

// One published game: its bus path, the adaptor registered there, the automation that adaptor
// exposes, and the connection that unpublishes it when its controller is destroyed.
struct AutomationService::Game {
    QString path;
    std::unique_ptr<ControllerAdaptor> object;
    std::unique_ptr<ControllerAutomation> automation;
    QMetaObject::Connection destroyed;
};

AutomationService::AutomationService(QDBusConnection bus, QString name, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), serviceName_(std::move(name)) {
    app_ = new ApplicationAdaptor(&appObject_);
    // Each newly opened database gets the next Database number. If the path cannot be registered,
    // busPath stays empty, which the destructor reads as nothing to unregister.
    connect(&databases_, &DatabaseRegistry::opened, this, [this](DatabaseAutomation* db) {
        const QString path = QStringLiteral("%1/Database/%2")
                                 .arg(QString::fromLatin1(kAppPath))
                                 .arg(nextDatabase_++);
        auto* object = new DatabaseAdaptor(*db);
        if (!bus_.registerObject(
                path, object,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
            qWarning("automation: cannot register %s", qPrintable(path));
            delete object;
            return;
        }
        db->busPath = path;
    });
}

// Unregisters in the reverse order of start: games first, then databases, then the application
// path, then the service name.
AutomationService::~AutomationService() {
    for (auto& [ctl, g] : games_) {
        // The destroyed connection is cut first, so a controller going away during teardown cannot
        // run unpublish while games_ is being walked.
        disconnect(g->destroyed);
        bus_.unregisterObject(g->path);
    }
    for (DatabaseAutomation* db : databases_.databases())
        if (!db->busPath.isEmpty()) bus_.unregisterObject(db->busPath);
    bus_.unregisterObject(QString::fromLatin1(kAppPath));
    bus_.unregisterService(serviceName_);
}

// Returns null, leaving automation off, when the bus is down or when no name or application path
// can be registered.
AutomationService* AutomationService::start(QDBusConnection bus, QObject* parent) {
    if (!bus.isConnected()) {
        qWarning("automation: no session bus (%s); automation is off",
                 qPrintable(bus.lastError().message()));
        return nullptr;
    }
    qRegisterMetaType<QDBusObjectPath>();
    QString name = QString::fromLatin1(kServiceName);
    // When the well-known name is taken, for example by another running copy, this process id is
    // appended as a suffix, such as ".instance4711".
    if (!bus.registerService(name)) {
        name += QStringLiteral(".instance%1").arg(::getpid());
        if (!bus.registerService(name)) {
            qWarning("automation: cannot own %s (%s); automation is off", qPrintable(name),
                     qPrintable(bus.lastError().message()));
            return nullptr;
        }
    }
    auto* service = new AutomationService(bus, name, parent);
    // Only adaptors are exported here, so the application object's interface is the
    // ApplicationAdaptor built in the constructor.
    if (!bus.registerObject(QString::fromLatin1(kAppPath), &service->appObject_,
                            QDBusConnection::ExportAdaptors)) {
        qWarning("automation: cannot register %s; automation is off", kAppPath);
        // Deleting the service runs the destructor, which also gives back the service name claimed
        // above.
        delete service;
        return nullptr;
    }
    return service;
}

ControllerAutomation* AutomationService::publish(GameController& controller, EngineHost& host,
                                                 MainFrame* frame) {
    // Publishing is idempotent: a controller already in games_ keeps its path and its automation.
    if (auto* existing = automationOf(controller)) return existing;
    auto g = std::make_unique<Game>();
    // next_ only grows, so a path freed by unpublish is never handed to a later game.
    g->path = QStringLiteral("%1/Game/%2").arg(QString::fromLatin1(kAppPath)).arg(next_++);
    g->automation = std::make_unique<ControllerAutomation>(controller, host);
    g->automation->setFrame(frame);
    g->automation->setDatabases(&databases_);
    g->object = std::make_unique<ControllerAdaptor>(*g->automation, bus_.name(), g->path);
    new EventsAdaptor(g->object.get(), *g->automation);
    if (!bus_.registerObject(g->path, g->object.get(),
                             QDBusConnection::ExportAdaptors | QDBusConnection::ExportAllSlots |
                                 QDBusConnection::ExportAllProperties)) {
        qWarning("automation: cannot register %s", qPrintable(g->path));
        // On failure the entry is dropped at return, destroying the automation and the adaptor,
        // and the controller stays unpublished.
        return nullptr;
    }
    // Unpublishes automatically when the controller's QObject is destroyed. Because this is the
    // context object, the connection also ends if the service goes first.
    g->destroyed =
        connect(&controller, &QObject::destroyed, this, [this, c = &controller] { unpublish(*c); });
    auto* automation = g->automation.get();
    // The path is copied before g is moved into games_, since g is empty afterwards.
    const QString path = g->path;
    games_[&controller] = std::move(g);
    // The newest game becomes the current one before clients hear that it opened.
    app_->setCurrentGame(QDBusObjectPath(path));
    emit app_->GameOpened(QDBusObjectPath(path));
    return automation;
}

void AutomationService::unpublish(GameController& controller) {
    auto it = games_.find(&controller);
    if (it == games_.end()) return;
    // The entry is moved out before erasing, so its path stays valid for the signals below and its
    // objects are destroyed only at return.
    auto g = std::move(it->second);
    games_.erase(it);
    disconnect(g->destroyed);
    bus_.unregisterObject(g->path);
    // If the closed game was current, the first remaining entry of games_ takes its place, or "/"
    // when none is left.
    if (app_->currentGame().path() == g->path)
        app_->setCurrentGame(games_.empty() ? QDBusObjectPath(QStringLiteral("/"))
                                            : QDBusObjectPath(games_.begin()->second->path));
    emit app_->GameClosed(QDBusObjectPath(g->path));
}

void AutomationService::setCurrent(GameController& controller) {
    // A controller that was never published gives an empty path and leaves the current game
    // unchanged.
    const QString p = pathOf(controller);
    if (!p.isEmpty()) app_->setCurrentGame(QDBusObjectPath(p));
}

QString AutomationService::pathOf(const GameController& controller) const {
    auto it = games_.find(&controller);
    return it == games_.end() ? QString() : it->second->path;
}

ControllerAutomation* AutomationService::automationOf(const GameController& controller) const {
    auto it = games_.find(&controller);
    return it == games_.end() ? nullptr : it->second->automation.get();
}

}  // namespace zw
