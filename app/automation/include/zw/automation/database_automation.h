#pragma once
// The automation members of one open game database, and the registry of the
// databases that clients and macros opened. A database is either owned here
// (opened for a client without a window) or lent by a window, whose end ends
// the object too.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zw/databases/database_doc.h"
#include "zw/status.h"

namespace zw {

class DatabaseAutomation : public QObject {
    Q_OBJECT

  public:
    // Owns the document.
    DatabaseAutomation(std::unique_ptr<db::DatabaseDoc> doc, QObject* parent);
    // Lent by `owner` (a window), which outlives every call: this object is its child.
    DatabaseAutomation(db::DatabaseDoc& doc, QObject* owner);
    ~DatabaseAutomation() override;

    db::DatabaseDoc& doc() const { return doc_; }
    bool owned() const { return own_ != nullptr; }
    // The object's path on the bus, when it is published there.
    QString busPath;

    // The pointer of the game found (now current), 0 when there is none; the
    // key list is ignored, the document's filter applies.
    Status findFirst(std::uint32_t& pointer);
    // Continues after `after`.
    Status findNext(std::uint32_t after, std::uint32_t& pointer);
    // The game as PGN; E_INVALIDARG when no game starts at the pointer (0: the current one).
    Status loadGame(std::uint32_t pointer, std::string& pgn);
    // Replaces the game at the pointer, or adds it (0); `written` names the game
    // written. An empty text or one that does not read changes nothing.
    Status saveGame(std::uint32_t pointer, const std::string& pgn, std::uint32_t& written);
    Status deleteGame(std::uint32_t pointer);
    // Writes the pending changes of a text file (atomically); nothing to do elsewhere.
    Status save();
    // The games of the collection: -1 while not known.
    long long gameCount();
    // The last failure's text.
    const std::string& error() const { return error_; }

  private:
    Status failWith(Status s, std::string text);
    Status docFailure(Status s);

    std::unique_ptr<db::DatabaseDoc> own_;
    db::DatabaseDoc& doc_;
    std::string error_;
};

// Opens a database the way the program shows it (a window); null with the
// reason when it cannot. Set by the program; without it the registry opens the
// file itself.
struct LentDatabase {
    db::DatabaseDoc* doc = nullptr;
    QObject* owner = nullptr;  // the document lives as long as this object
};
using DatabaseOpener =
    std::function<LentDatabase(const std::filesystem::path& path, std::string& error)>;

class DatabaseRegistry : public QObject {
    Q_OBJECT

  public:
    explicit DatabaseRegistry(QObject* parent = nullptr);
    ~DatabaseRegistry() override;

    void setOpener(DatabaseOpener opener) { opener_ = std::move(opener); }

    // The path must be absolute and name an existing file; the same file twice
    // gives the same object. Null with the reason (E_INVALIDARG for a bad path,
    // E_FAIL when the database does not open).
    DatabaseAutomation* open(const std::string& path, Status& status, std::string& error);
    std::vector<DatabaseAutomation*> databases() const;

  signals:
    // A database object came; it goes with its QObject::destroyed.
    void opened(DatabaseAutomation* database);

  private:
    DatabaseOpener opener_;
    std::vector<QPointer<DatabaseAutomation>> open_;
};

}  // namespace zw
