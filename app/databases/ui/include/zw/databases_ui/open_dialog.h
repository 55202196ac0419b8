#pragma once
// The open and new database dialogs: a file dialog with a preview of the
// selected collection (its facts and first games) beside the file list.
#include <QFileDialog>

class QLabel;
class QTreeWidget;

namespace zw::dbui {

class DatabasePreview : public QWidget {
    Q_OBJECT
  public:
    explicit DatabasePreview(QWidget* parent = nullptr);
    // Shows the collection at `path`; an empty panel when it does not open.
    void showFile(const QString& path);
    QString gamesText() const;
    QTreeWidget* firstGames() const { return games_; }

  private:
    QLabel *description_, *created_, *changed_, *count_, *deleted_;
    QTreeWidget* games_;
};

class OpenDatabaseDialog : public QFileDialog {
    Q_OBJECT
  public:
    enum Mode { Open, New };
    OpenDatabaseDialog(Mode mode, const QString& filters, QWidget* parent = nullptr);
    DatabasePreview* preview() const { return preview_; }

  private:
    DatabasePreview* preview_;
    QString shown_;  // the path the preview shows
};

}  // namespace zw::dbui
