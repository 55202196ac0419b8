#pragma once
// The member interface is the object's own (not an adaptor), so that failures
// come back to the caller as bus errors through QDBusContext.
#include <QDBusContext>
#include <QObject>

#include "zw/ics/console_automation.h"

namespace zw::ics {

class ConsoleAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Zugwerk6.Console1")
    Q_PROPERTY(int PlayColors READ playColors)
    Q_PROPERTY(QString Position READ position)
    Q_PROPERTY(int GameState READ gameState)
    Q_PROPERTY(int HostType READ hostType)

  public:
    explicit ConsoleAdaptor(ConsoleAutomation& automation) : a_(automation) {}

    int playColors() const { return a_.playColors(); }
    QString position() const { return QString::fromStdString(a_.position()); }
    int gameState() const { return a_.gameState(); }
    int hostType() const { return a_.hostType(); }

  public slots:
    // A property write cannot answer with an error: the type is set here.
    void SetHostType(int type);
    void DoMove(const QString& move);
    void NewGame();
    int OfferDraw() { return a_.offerDraw(); }
    int Resign() { return a_.resign(); }
    int AcceptDraw() { return a_.acceptDraw(); }
    int DeclineDraw() { return a_.declineDraw(); }
    void Connect(bool on);

  private:
    void fail(Status s);

    ConsoleAutomation& a_;
};

}  // namespace zw::ics
