#pragma once
// SIGTERM, SIGINT and SIGHUP reach the event loop through a pipe: the handler only
// writes a byte, the close runs as an ordinary event.
#include <QObject>

class QSocketNotifier;

namespace zw::frame {

class SignalBridge : public QObject {
    Q_OBJECT
  public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

  signals:
    void terminationRequested();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zw::frame
