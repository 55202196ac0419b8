#pragma once
// "Open Book": a file dialog that previews the selected file through a book
// manager of its own (summary and first moves), so the game's books stay as they are.
#include <QFileDialog>
#include <memory>

class QPlainTextEdit;

namespace zw::books {

class BookSession;

class BookOpenDialog : public QFileDialog {
    Q_OBJECT

  public:
    explicit BookOpenDialog(QWidget* parent = nullptr);
    ~BookOpenDialog() override;

    QPlainTextEdit* preview() const { return preview_; }
    // Shows what the preview knows of `file` (empty: nothing).
    void showPreview(const QString& file);

  private:
    std::unique_ptr<BookSession> scratch_;
    QPlainTextEdit* preview_;
};

// The filter of the open dialogs.
QString bookFileFilter();

}  // namespace zw::books
