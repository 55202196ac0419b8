#pragma once
// The games of a database document as rows, fetched as the view shows them:
// the document's search runs only as far as the rows asked for.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "zw/databases/database_doc.h"

namespace zw::dbui {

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
    // Sorting reads every listed game's texts once.
    void sort(int column, Qt::SortOrder order) override;

    // Empties the list and fills the first batch (filter, delete, refresh, ...).
    void restart();
    // Fills until the list holds `rows` rows or is complete.
    void fillTo(int rows);
    bool complete() const { return complete_; }
    TAVXDBPTR pointer(int row) const;
    int rowOf(TAVXDBPTR pointer) const;
    // The cell texts of one row, as listed ("-----" when the game cannot be read).
    QStringList rowTexts(int row) const;
    static QStringList columnNames(db::Kind kind);
    // The last search failure, when the list ended on one.
    QString searchError() const { return searchError_; }

  private:
    db::DatabaseDoc& doc_;
    std::vector<TAVXDBPTR> rows_;
    bool complete_ = false;
    QString searchError_;
    QStringList columns_;
    // The texts of the rows last shown; loading a game per cell would repeat work.
    mutable std::vector<std::pair<TAVXDBPTR, QStringList>> cache_;
    std::unique_ptr<CPartitur> game_;
};

}  // namespace zw::dbui
