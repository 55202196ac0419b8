#pragma once
// The console's connection: a TCP socket (or a listening one for a direct
// server), the telnet layer, the lag helper process, reconnection with back-off
// and the two traces, around one Session. QtCore and QtNetwork, no widgets.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "zw/ics/reconnect.h"
#include "zw/ics/session.h"
#include "zw/ics/telnet.h"
#include "zw/ics/trace.h"

class QProcess;
class QTcpServer;
class QTcpSocket;

namespace zw::ics {

class Connection : public QObject, private ConsoleHost {
    Q_OBJECT

  public:
    enum SocketState { Closed = 0, Connecting = 1, Connected = 2, Listening = 4 };

    explicit Connection(const ConsoleProfile& profile, QObject* parent = nullptr);
    ~Connection() override;

    Session& session() { return *session_; }
    SocketState socketState() const { return state_; }

    // Where the program and its lag helpers live; the data folder takes the traces.
    void setProgramDir(std::filesystem::path dir) { programDir_ = std::move(dir); }
    void setDataDir(std::filesystem::path dir) { dataDir_ = std::move(dir); }
    // Reconnect after a lost or failed connection: base delay doubling to 60 s,
    // at most `limit` attempts (0: no limit). Off by default.
    void setAutoReconnect(bool on, int baseMs = 1000, int limit = 10);
    void setSocketTrace(bool on) { socketTrace_ = on; }

    // Nothing happens while connected or listening; false when it could not start.
    bool connectToServer();
    // Ends the session, the helper and any pending reconnection.
    void disconnectFromServer();
    // Raw bytes to the peer (only while connected).
    bool sendBytes(const std::string& bytes);

  signals:
    void textShown(int channel, const QString& text);
    void bell();
    void challengeReceived(const QString& name, const QString& text);
    void stateChanged(int state);
    // Before each attempt of an automatic reconnection: its number and delay.
    void reconnectScheduled(int attempt, int delayMs);

  private:
    // ConsoleHost
    void send(const std::string& bytes) override;
    void sendSecret(const std::string& bytes) override;
    void show(int channel, const std::string& text) override;
    void sound(int id) override { emit soundRequested(id); }
    void challenge(const std::string& name, const std::string& text) override;
    void trace(const std::string& event, const std::string& text) override;

  signals:
    void soundRequested(int id);

  private:
    void setState(SocketState s);
    void attachSocket(QTcpSocket* socket);
    void onReadyRead();
    void onConnected();
    void onSocketClosed(bool failed);
    void scheduleReconnect();
    void tryConnect();
    void stopHelper();
    void system(const std::string& text);

    ConsoleProfile profile_;
    std::unique_ptr<Session> session_;
    TelnetDecoder telnet_;
    QPointer<QTcpSocket> socket_;
    QPointer<QTcpServer> server_;
    QPointer<QProcess> helper_;
    SocketState state_ = Closed;
    QTimer tick_;
    QTimer retry_;
    Backoff backoff_;
    bool autoReconnect_ = false;
    bool userClosed_ = false;
    int helperAttempts_ = 0;
    std::string connectHost_;
    int connectPort_ = 0;
    std::filesystem::path programDir_, dataDir_;
    bool socketTrace_ = false;
    std::unique_ptr<SocketTrace> socketTraceFile_;
    ConsoleTrace consoleTrace_;
};

}  // namespace zw::ics
