/*
 * Adds a read-only text pane to the file-open dialog that previews whichever book file the user
 * highlights. The constructor forces the widget dialog, adds the pane as a full-width row below
 * the grid layout, and connects currentChanged to showPreview. showPreview asks a private scratch
 * book session for the file's summary and its first moves.
 */
#include "zw/books/book_open_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QPlainTextEdit>

#include "zw/books/book_session.h"
#include "zw/books/book_update.h"

namespace zw::books {

QString bookFileFilter() {
    return QObject::tr(
        "All books (*.bk *.mvs *.eoc *.bin);;Zugwerk books (*.bk);;Rebel books (*.mvs);;Rebel "
        "EOC books (*.eoc);;Polyglot books (*.bin)");
}

BookOpenDialog::BookOpenDialog(QWidget* parent)
    : QFileDialog(parent, tr("Open Book"), QString(), bookFileFilter()),
      scratch_(BookSession::create()) {
    // The preview needs the widget dialog; a platform dialog has no place for it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("BookPreview"));
    preview_->setReadOnly(true);
    preview_->setMaximumHeight(110);
    // The pane is only put into the layout when the dialog's layout is a grid; otherwise it exists
    // as a child but is not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(preview_, grid->rowCount(), 0, 1, grid->columnCount());
    connect(this, &QFileDialog::currentChanged, this, &BookOpenDialog::showPreview);
}

BookOpenDialog::~BookOpenDialog() = default;

void BookOpenDialog::showPreview(const QString& file) {
    // Folders and cleared selections also fire currentChanged, so they blank the pane instead of
    // producing a preview.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        preview_->clear();
        return;
    }
    // If the scratch session could not be created, a null manager reaches previewBook, and the
    // pane shows the unrecognised-format text.
    const BookPreview p = previewBook(scratch_ ? scratch_->manager() : nullptr, file.toStdString());
    preview_->setPlainText(QString::fromStdString(p.text()));
}

}  // namespace zw::books
