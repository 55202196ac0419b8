#pragma once
// The window of one open database: its games as a list that fills on demand, and
// the commands on them (load, filter, delete, export, maintenance, refresh).
#include <QWidget>
#include <functional>
#include <memory>

#include "zw/databases/database_doc.h"

class QTableView;
class QAction;
class QMenu;

namespace zw::dbui {

class GamesModel;

class DatabaseWindow : public QWidget {
    Q_OBJECT
  public:
    // The layout's name for these windows.
    static constexpr const char* LAYOUT_NAME = "CDatabaseView";

    DatabaseWindow(std::unique_ptr<db::DatabaseDoc> doc, QWidget* parent = nullptr);
    ~DatabaseWindow() override;

    db::DatabaseDoc& doc() { return *doc_; }
    GamesModel& model() { return *model_; }
    QTableView* table() const { return table_; }
    QMenu* contextMenu() const { return menu_; }
    QAction* command(const char* name) const;

    // The FEN of the active game's position, for the position search.
    std::function<std::string()> currentPosition;

    int selectedRow() const;
    void selectRow(int row);
    void restart();
    void openFilter();
    void deleteSelected();
    void openExport();
    void openProperties();
    // Column widths of this kind, and taking them.
    std::vector<int> columnWidths() const;
    void applyColumnWidths(const std::vector<int>& widths);
    // Asks whether to save a modified text collection; false when the user cancels.
    bool maySafelyClose();
    // An export, re-index, compression or save runs: the games must not change.
    bool busy() const;
    // A re-index, compression or save holds the whole document.
    bool held() const { return held_; }

  signals:
    void loadRequested(DatabaseWindow* window, TAVXDBPTR pointer);
    void widthsChanged(DatabaseWindow* window);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void maintenance(bool compress);
    void updateCommands();
    void updateTitle();
    bool saveDocument();
    // Runs an operation that holds the whole document on a worker, with a
    // progress dialog; returns when it ends, the window answering meanwhile.
    bool runHeld(const QString& label, const std::function<bool(const db::Progress&)>& operation);
    void listed();
    void reloadChanged();

    std::unique_ptr<db::DatabaseDoc> doc_;
    GamesModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QMenu* menu_ = nullptr;
    bool held_ = false;
};

}  // namespace zw::dbui
