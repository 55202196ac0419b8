#pragma once
// The bus side of one game window: the member interface and the event interface
// on one object. Calls run to their end on the user-interface thread before the
// next message is read (the controller has no nested event loop), so no call ever
// runs inside another.
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include "zw/automation/controller_automation.h"

namespace zw {

// The member interface is the object's own (not an adaptor), so that failures of
// calls and property writes come back as errors through QDBusContext.
class ControllerAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Zugwerk6.Controller1")
    Q_PROPERTY(bool IsAnalyzing READ isAnalyzing)
    Q_PROPERTY(bool IsComputing READ isComputing)
    Q_PROPERTY(bool IsExpectMove READ isExpectMove)
    Q_PROPERTY(int MoveIndex READ moveIndex)
    Q_PROPERTY(QString EngineName READ engineName)
    Q_PROPERTY(QString Level READ level)
    Q_PROPERTY(QString PGN READ pgn)
    Q_PROPERTY(QString FEN READ fen)

  public:
    ControllerAdaptor(ControllerAutomation& automation, QString busName, QString path);

    bool isAnalyzing() const { return a_.isAnalyzing(); }
    bool isComputing() const { return a_.isComputing(); }
    bool isExpectMove() const { return a_.isExpectMove(); }
    int moveIndex() const { return a_.moveIndex(); }
    QString engineName() const { return QString::fromStdString(a_.engineName()); }
    QString level() const { return QString::fromStdString(a_.level()); }
    QString pgn() const { return QString::fromStdString(a_.pgn()); }
    QString fen() const { return QString::fromStdString(a_.fen()); }

  public slots:
    // Writes go through methods: a property write cannot answer with an error.
    void SetMoveIndex(int index);
    void SetLevel(const QString& name);
    void SetPGN(const QString& text);
    bool DoMove(const QString& move);
    int AnalyseGame(int from, int to, int who, int extra, int flags, int seconds,
                    const QString& logFile);
    bool StartCompute(bool expectMove);
    bool StopCompute(bool moveNow, bool wait);
    bool NewGame();
    int SetPlayMode(int white, int black);
    int GetPlayMode(int& black);
    int DoMove2(const QString& move, const QString& position);
    int OfferDraw();
    int AcceptDraw();
    int Resign();
    int DeclineDraw();
    int ShowMessage(const QString& text, int flags, bool modal);
    int GameEnded(int result);
    int GameEndedEx(int result, const QString& reason);
    void UpdateGameDetails();
    QDBusObjectPath OpenDatabase(const QString& path);
    int RotateBoard(int color);
    int GetClock(int color);
    int SetClock(int color, int ms);

  private:
    // A failure status becomes the call's error; true when it did.
    bool fail(Status s);
    // The same with the reason in words.
    bool fail(Status s, const std::string& text);
    bool outOfShort(int v);
    void propertiesChanged();

    ControllerAutomation& a_;
    QString busName_, path_;
};

// One open database: /org/velmora/Zugwerk6/Database/<n>.
class DatabaseAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Zugwerk6.Database1")
    Q_PROPERTY(QString Path READ path)
    Q_PROPERTY(int Kind READ kind)
    Q_PROPERTY(bool ReadOnly READ readOnly)
    Q_PROPERTY(bool Modified READ modified)
    Q_PROPERTY(qlonglong GameCount READ gameCount)

  public:
    // A child of the database object: it leaves the bus with it.
    explicit DatabaseAdaptor(DatabaseAutomation& database) : QObject(&database), db_(database) {}

    QString path() const { return QString::fromStdString(db_.doc().path().string()); }
    int kind() const { return static_cast<int>(db_.doc().kind()); }
    bool readOnly() const { return db_.doc().readOnly(); }
    bool modified() const { return db_.doc().modified(); }
    qlonglong gameCount() const { return db_.gameCount(); }

  public slots:
    uint FindFirstGame(const QString& keyList);
    uint FindNextGame(const QString& keyList, uint after);
    QString LoadGame(uint pointer);
    uint SaveGame(uint pointer, const QString& pgn);
    void DeleteGame(uint pointer);
    void Save();

  private:
    bool fail(Status s);

    DatabaseAutomation& db_;
};

class EventsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Zugwerk6.ControllerEvents1")

  public:
    EventsAdaptor(QObject* owner, ControllerAutomation& automation);

  signals:
    void DoMove(const QString& move);
    void NewGame();
    void SetPosition(const QString& position);
    void EndAnalizeGame(int canceled);
    void OnTakeBack(int count);
    void AsyncResult(int score, const QString& line, int expectMove);
    void OnGameEnded(int result);
};

class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Zugwerk6.Application1")
    Q_PROPERTY(QDBusObjectPath CurrentGame READ currentGame)

  public:
    explicit ApplicationAdaptor(QObject* owner);
    QDBusObjectPath currentGame() const { return current_; }
    void setCurrentGame(const QDBusObjectPath& path) { current_ = path; }

  signals:
    void GameOpened(const QDBusObjectPath& game);
    void GameClosed(const QDBusObjectPath& game);

  private:
    QDBusObjectPath current_{QStringLiteral("/")};
};

}  // namespace zw
