/*
 * Connects a console Session to the network through Qt, either by listening on a port for one
 * incoming peer or by dialling out, possibly through a helper process started first. Socket
 * signals drive onConnected, onReadyRead and onSocketClosed. Incoming bytes pass through a telnet
 * decoder: its replies go straight back out, and its events go to the session or raise a bell.
 * Failed or lost connections go to a backoff that schedules reconnects unless the user closed the
 * connection. The single-shot retry_ timer is shared: it normally calls tryConnect,
 * scheduleReconnect rewires it once to rerun the whole connect, and disconnectFromServer restores
 * the normal wiring.
 */
#include "zw/ics/connection.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "zw/ics/lag_helper.h"

namespace zw::ics {
namespace {
// Period of session_->tick() while listening or connected.
constexpr int kTickMs = 100;
// Gap between attempts while a helper may not be listening yet; onConnected and onSocketClosed
// count these against kHelperAttempts.
constexpr int kHelperRetryMs = 100;
constexpr int kHelperAttempts = 50;  // 5 s for the helper to start listening
}  // namespace

// The Session gets this object as its ConsoleHost, so its output comes back through show, send,
// sendSecret, challenge and trace below.
Connection::Connection(const ConsoleProfile& profile, QObject* parent)
    : QObject(parent),
      profile_(profile),
      session_(std::make_unique<Session>(static_cast<ConsoleHost&>(*this), profile)) {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { session_->tick(); });
    // retry_ fires once per start; its default target is tryConnect, which scheduleReconnect may
    // swap out for one shot.
    retry_.setSingleShot(true);
    retry_.setTimerType(Qt::PreciseTimer);
    connect(&retry_, &QTimer::timeout, this, &Connection::tryConnect);
}

Connection::~Connection() {
    // Set before the socket is aborted so that a close signal raised during teardown returns early
    // in onSocketClosed instead of scheduling a reconnect.
    userClosed_ = true;
    retry_.stop();
    if (socket_) socket_->abort();
    stopHelper();
}

// Read only when the next failure reaches scheduleReconnect; a connection already up is not
// affected.
void Connection::setAutoReconnect(bool on, int baseMs, int limit) {
    autoReconnect_ = on;
    backoff_ = Backoff(baseMs, 60000, limit);
}

void Connection::setState(SocketState s) {
    // Repeated calls with the same state, such as several setState(Closed), emit nothing.
    if (state_ == s) return;
    state_ = s;
    emit stateChanged(s);
}

void Connection::system(const std::string& text) {
    show(CH_SYSTEM, "\n<< " + text + " >>\n");
}

// Returns true when listening, connecting or already connected, and false only when listening
// fails, the helper plan reports an error, or the helper does not start.
bool Connection::connectToServer() {
    // Guards against a second server or socket being created by a repeated call.
    if (state_ == Connected || state_ == Listening) return true;
    userClosed_ = false;
    retry_.stop();
    const ConsoleProfile& p = session_->profile();
    if (p.createLog && !consoleTrace_.active() && !dataDir_.empty())
        consoleTrace_.open(dataDir_ / "ICSTRACE.LOG");
    // A fresh socket trace file is made on every connect that gets this far.
    if (socketTrace_ && !dataDir_.empty())
        socketTraceFile_ = std::make_unique<SocketTrace>(dataDir_ / "TELNETTRACE.LOG");
    if (p.type == DIRECT_SERVER) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server_->nextPendingConnection();
            if (!s) return;
            // The accepted connection replaces the listening socket (and must not
            // go with it).
            s->setParent(this);
            // Only the first peer is taken: the server stops listening once it has accepted one.
            server_->close();
            server_->deleteLater();
            attachSocket(s);
            onConnected();
        });
        if (!server_->listen(QHostAddress::Any, static_cast<quint16>(p.port))) {
            system("Error connecting to server: " + server_->errorString().toStdString());
            server_->deleteLater();
            return false;
        }
        show(CH_SYSTEM,
             "\r\n<< Server ready on port : " + std::to_string(server_->serverPort()) + " >>\r\n");
        setState(Listening);
        tick_.start();
        return true;
    }
    std::string error;
    // The plan gives the endpoint to dial, which may be the helper's rather than the server's, and
    // a program to start when one is needed.
    const HelperLaunch plan = planHelper(p, defaultHelper(p.lagControl, programDir_), &error);
    if (!error.empty()) {
        system(error);
        return false;
    }
    connectHost_ = plan.connectHost;
    connectPort_ = plan.connectPort;
    helperAttempts_ = 0;
    if (!plan.program.empty()) {
        stopHelper();
        helper_ = new QProcess(this);
        helper_->setProgram(QString::fromStdString(plan.program.string()));
        QStringList args;
        for (const auto& a : plan.args) args << QString::fromStdString(a);
        helper_->setArguments(args);  // no shell: each argument as it is
        helper_->setWorkingDirectory(QString::fromStdString(plan.workDir.string()));
        helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper_->start();
        // Blocks the caller for up to 3 s.
        if (!helper_->waitForStarted(3000)) {
            system("Error connecting to server: the lag helper did not start");
            stopHelper();
            return false;
        }
        // With 50 the first attempt plus up to 49 retries 100 ms apart, since onSocketClosed
        // retries only while the count is above 1.
        helperAttempts_ = kHelperAttempts;
        // The user sees the profile's server, not the helper endpoint that tryConnect will dial.
        show(CH_SYSTEM, "Connecting to: " + p.host + ":" + std::to_string(p.port) + "\n");
        // The first attempt is made after one retry interval, giving the helper time to open its
        // port.
        retry_.start(kHelperRetryMs);
        setState(Connecting);
        return true;
    }
    show(CH_SYSTEM, "Connecting to: " + connectHost_ + ":" + std::to_string(connectPort_) + "\n");
    tryConnect();
    return true;
}

// Each attempt uses a new socket; attachSocket discards the one before.
void Connection::tryConnect() {
    if (userClosed_ || state_ == Connected) return;
    auto* s = new QTcpSocket(this);
    attachSocket(s);
    setState(Connecting);
    s->connectToHost(QString::fromStdString(connectHost_), static_cast<quint16>(connectPort_));
}

void Connection::attachSocket(QTcpSocket* s) {
    // The old socket is cut off from this object before it is aborted, so its disconnected or
    // error signal cannot reach onSocketClosed.
    if (socket_ && socket_ != s) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = s;
    connect(s, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(s, &QTcpSocket::connected, this, &Connection::onConnected);
    connect(s, &QTcpSocket::disconnected, this, [this] { onSocketClosed(false); });
    // Errors from a replaced socket are ignored. Only an error while still Connecting counts as a
    // failed attempt; a drop after connecting arrives through disconnected.
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
        if (s != socket_) return;
        if (state_ == Connecting) onSocketClosed(true);
    });
}

// Also used for the socket accepted in server mode.
void Connection::onConnected() {
    setState(Connected);
    // Cleared so that a later drop is not taken for a helper that is still starting.
    helperAttempts_ = 0;
    // A new decoder, so telnet state from an earlier connection does not carry over.
    telnet_ = TelnetDecoder();
    std::string peer;
    if (socket_)
        peer = socket_->peerAddress().toString().toStdString() + ":" +
               std::to_string(socket_->peerPort());
    tick_.start();
    session_->connected(peer);
}

void Connection::onReadyRead() {
    if (!socket_) return;
    // socket_ is checked on every pass because a session callback may close the connection while a
    // chunk is being handled.
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray data = socket_->read(16383);
        if (data.isEmpty()) break;
        const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
        if (socketTraceFile_) socketTraceFile_->write(bytes, true);
        std::string reply;
        const auto events = telnet_.feed(bytes, reply);
        // The decoder's protocol replies go out before the chunk's events are passed to the
        // session.
        if (!reply.empty()) sendBytes(reply);
        for (const auto& e : events) {
            if (e.kind == TelnetEvent::Bell)
                emit bell();
            else
                session_->receive(e.bytes);
        }
        // Only a session that got as far as logging in counts as a success: a
        // server that accepts and drops at once still backs off.
        if (session_->state() == Session::IDLE) backoff_.reset();
    }
}

// failed is true only for an error raised while Connecting; a plain disconnect passes false.
void Connection::onSocketClosed(bool failed) {
    QTcpSocket* s = socket_;
    if (s) {
        s->disconnect(this);
        s->deleteLater();
        socket_ = nullptr;
    }
    // Taken before setState(Closed) overwrites the state.
    const bool wasConnected = state_ == Connected;
    setState(Closed);
    if (userClosed_) return;
    // A helper that is still starting may not listen yet: try again shortly.
    if (failed && helperAttempts_ > 1) {
        --helperAttempts_;
        retry_.start(kHelperRetryMs);
        setState(Connecting);
        return;
    }
    if (wasConnected) {
        system("Lost connection with server");
        session_->closed("Lost connection with server");
    } else {
        system("Error connecting to server");
    }
    scheduleReconnect();
}

// Stops the tick and the helper when reconnecting is off or the backoff is used up; otherwise
// announces the attempt number and delay.
void Connection::scheduleReconnect() {
    if (!autoReconnect_ || userClosed_) {
        tick_.stop();
        stopHelper();
        return;
    }
    const auto delay = backoff_.next();
    // A negative delay means the backoff allows no more attempts.
    if (delay < 0) {
        system("Gave up reconnecting after " + std::to_string(backoff_.attempts()) + " attempts");
        tick_.stop();
        stopHelper();
        return;
    }
    emit reconnectScheduled(backoff_.attempts(), static_cast<int>(delay));
    // A direct server starts listening again on the next event-loop pass.
    if (session_->profile().type == DIRECT_SERVER) {
        QTimer::singleShot(0, this, [this] {
            if (!userClosed_) connectToServer();
        });
        return;
    }
    // Through a helper the helper is started again with the connection.
    retry_.disconnect();
    connect(&retry_, &QTimer::timeout, this, [this] {
        // Rewired back to tryConnect before connectToServer runs, because the helper path there
        // starts retry_ and expects it to call tryConnect.
        retry_.disconnect();
        connect(&retry_, &QTimer::timeout, this, &Connection::tryConnect);
        if (!userClosed_) connectToServer();
    });
    retry_.start(static_cast<int>(delay));
}

void Connection::disconnectFromServer() {
    // Set first so that nothing done below can trigger a reconnect.
    userClosed_ = true;
    retry_.stop();
    // Drops any reconnect handler that scheduleReconnect installed and restores the normal target.
    retry_.disconnect();
    connect(&retry_, &QTimer::timeout, this, &Connection::tryConnect);
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    // The session is told while the socket is still attached.
    session_->closed("Disconnected");
    if (socket_) {
        QTcpSocket* s = socket_;
        s->disconnect(this);
        // Pushes out queued bytes before the graceful close.
        s->flush();
        s->disconnectFromHost();
        s->deleteLater();
        socket_ = nullptr;
    }
    tick_.stop();
    stopHelper();
    consoleTrace_.close();
    setState(Closed);
}

void Connection::stopHelper() {
    if (!helper_) return;
    QProcess* h = helper_;
    // Cleared before the kill so that a call made during the shutdown returns at once.
    helper_ = nullptr;
    h->disconnect(this);
    if (h->state() != QProcess::NotRunning) {
        h->kill();
        h->waitForFinished(1000);  // reaped, never left a zombie
    }
    h->deleteLater();
}

// Returns false when there is no live connection or when write() does not accept every byte.
bool Connection::sendBytes(const std::string& bytes) {
    if (state_ != Connected || !socket_) return false;
    if (socketTraceFile_) socketTraceFile_->write(bytes, false);
    return socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

void Connection::send(const std::string& bytes) {
    sendBytes(bytes);
}

void Connection::sendSecret(const std::string& bytes) {
    if (state_ != Connected || !socket_) return;
    // The trace records a fixed mask in place of the secret bytes.
    if (socketTraceFile_) socketTraceFile_->write("********\n", false);
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void Connection::show(int channel, const std::string& text) {
    // Session text is taken as UTF-8.
    emit textShown(channel, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void Connection::challenge(const std::string& name, const std::string& text) {
    emit challengeReceived(QString::fromStdString(name), QString::fromStdString(text));
}

void Connection::trace(const std::string& event, const std::string& text) {
    consoleTrace_.write(event, text);
}

}  // namespace zw::ics
