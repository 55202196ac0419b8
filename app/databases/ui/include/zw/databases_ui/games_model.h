#pragma once
// The games of a database document as rows, fetched as the view shows them:
// the document's search runs only as far as the rows asked for. A position
// search and a sort read every game; they run on a worker thread and the list
// switches to their result when it is ready.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "zw/databases/database_doc.h"

namespace zw::dbui {

class DocJob;

class GamesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kBatch = 1024;

    explicit GamesModel(db::DatabaseDoc& doc, QObject* parent = nullptr);
    ~GamesModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Starts sorting every listed game by the column; a newer sort or search
    // replaces it. The list keeps its order until listReady().
    void sort(int column, Qt::SortOrder order) override;

    // Empties the list and fills the first batch (filter, delete, refresh, ...);
    // with a position filter the search starts and the list fills at its end.
    void restart();
    // Fills until the list holds `rows` rows or is complete.
    void fillTo(int rows);
    bool complete() const { return complete_; }
    // A search or sort is running.
    bool working() const;
    // Stops a running search or sort (before the document changes under it).
    void stopWork();
    // While another operation holds the whole document (re-index, compress, save),
    // rows are painted from what was read before and the list does not grow.
    void setHeld(bool held);
    TAVXDBPTR pointer(int row) const;
    int rowOf(TAVXDBPTR pointer) const;
    // The cell texts of one row, as listed ("-----" when the game cannot be read).
    QStringList rowTexts(int row) const;
    static QStringList columnNames(db::Kind kind);
    // The cells of a loaded game.
    static QStringList gameTexts(CPartitur& game, db::Kind kind);
    // The last search failure, when the list ended on one.
    QString searchError() const { return searchError_; }

  signals:
    // A search or sort result is listed (searchError() tells of a failure).
    void listReady();

  private:
    struct Request;
    void startWork(std::shared_ptr<Request> request);

    db::DatabaseDoc& doc_;
    std::vector<TAVXDBPTR> rows_;
    bool complete_ = false;
    bool held_ = false;
    QString searchError_;
    QStringList columns_;
    // The texts of the rows last shown; loading a game per cell would repeat work.
    mutable std::vector<std::pair<TAVXDBPTR, QStringList>> cache_;
    std::unique_ptr<CPartitur> game_;
    DocJob* job_ = nullptr;
    std::shared_ptr<Request> current_;  // the running search or sort
};

}  // namespace zw::dbui
