#pragma once
// A console's members on the session bus, beside the game windows of the
// program's automation service: /org/velmora/Zugwerk6/Console/<n>, interface
// org.velmora.Zugwerk6.Console1.
#include <QDBusConnection>
#include <QString>
#include <memory>

#include "zw/ics/console_automation.h"

namespace zw::ics {

class ConsoleAdaptor;

class ConsoleBus {
  public:
    static constexpr const char* kInterface = "org.velmora.Zugwerk6.Console1";

    // Null when the bus is not connected or refuses the object (logged).
    static std::unique_ptr<ConsoleBus> publish(QDBusConnection bus, ConsoleAutomation& automation);
    ~ConsoleBus();
    const QString& path() const { return path_; }

  private:
    ConsoleBus(QDBusConnection bus, QString path, std::unique_ptr<ConsoleAdaptor> object);

    QDBusConnection bus_;
    QString path_;
    std::unique_ptr<ConsoleAdaptor> object_;
};

}  // namespace zw::ics
