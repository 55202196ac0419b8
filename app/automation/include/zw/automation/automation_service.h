#pragma once
// The program on the session bus: the service name, the application object and
// one object per game window.
//
//   auto* service = zw::AutomationService::start(QDBusConnection::sessionBus(), &app);
//   if (service) service->publish(controller, host, &frame);   // per game window
//
// Without a session bus start() logs one line and returns null; the program
// carries on without automation.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

#include "zw/automation/controller_automation.h"
#include "zw/automation/database_automation.h"

namespace zw {

class SettingsRoot;

// Off with "--no-automation" on the command line or the setting "Automation" = 0
// in section "Settings".
bool automationEnabled(const QStringList& arguments, const SettingsRoot* settings);

class AutomationService : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kServiceName = "org.velmora.Zugwerk6";
    static constexpr const char* kAppPath = "/org/velmora/Zugwerk6";

    // Claims the name (a second instance adds ".instance<PID>") and registers the
    // application object; null with one log line when either fails.
    static AutomationService* start(QDBusConnection bus, QObject* parent = nullptr);
    ~AutomationService() override;

    // Publishes a game window as /org/velmora/Zugwerk6/Game/<n> (n from 1) and
    // makes it current; it leaves the bus when the controller is destroyed. The
    // automation object (also the in-process member table's) is returned; the
    // service owns it.
    ControllerAutomation* publish(GameController& controller, EngineHost& host,
                                  MainFrame* frame = nullptr);
    void unpublish(GameController& controller);
    void setCurrent(GameController& controller);

    QString serviceName() const { return serviceName_; }
    // The databases clients opened, each /org/velmora/Zugwerk6/Database/<n>.
    DatabaseRegistry& databases() { return databases_; }
    QString pathOf(const GameController& controller) const;
    ControllerAutomation* automationOf(const GameController& controller) const;

  private:
    AutomationService(QDBusConnection bus, QString name, QObject* parent);
    struct Game;

    QDBusConnection bus_;
    QString serviceName_;
    QObject appObject_;
    class ApplicationAdaptor* app_ = nullptr;
    std::map<const GameController*, std::unique_ptr<Game>> games_;
    int next_ = 1;
    DatabaseRegistry databases_;
    int nextDatabase_ = 1;
};

}  // namespace zw
