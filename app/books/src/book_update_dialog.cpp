/*
 * Holds two dialogs for the book window. UpdateMovesDialog lists the writable open books and fills
 * its editor with the chosen book's moves for the current position. On OK it hands the edited text
 * to BookSession::updateMoves and stays open with an error message when that fails.
 * ColumnChooserDialog shows one checkbox per column title and turns the unchecked boxes into a
 * hidden-column bit mask.
 */
#include "zw/books/book_update_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "zw/books/book_update.h"

namespace zw::books {

UpdateMovesDialog::UpdateMovesDialog(BookSession& session, std::string fen,
                                     std::string positionText, QWidget* parent)
    : QDialog(parent),
      session_(session),
      fen_(std::move(fen)),
      positionText_(std::move(positionText)) {
    setWindowTitle(tr("Update book moves"));
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(tr("This dialog allows you to add individual book moves for the "
                                "current position. A move can have optional priority and score "
                                "attributes."),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);
    books_ = new QComboBox(this);
    const auto open = session_.books();
    // Read-only books are left out, so combo positions and list positions differ. handles_ and
    // indexes_ hold, for each combo entry, the book's handle and its position in the full list.
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].readOnly) continue;
        books_->addItem(QString::fromStdString(open[i].file));
        handles_.push_back(open[i].handle);
        indexes_.push_back(static_cast<int>(i));
    }
    layout->addWidget(books_);
    lines_ = new QPlainTextEdit(this);
    lines_->setTabChangesFocus(true);
    layout->addWidget(lines_, 1);
    auto* rules = new QLabel(tr("The score must be between -127 and +127. Priority is a number "
                                "between 0 and 5, when it is less then 3 the move is never "
                                "played."),
                             this);
    rules->setWordWrap(true);
    layout->addWidget(rules);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // The signal is connected after the items are added, so fill is called once directly for the
    // first selection.
    connect(books_, &QComboBox::currentIndexChanged, this, &UpdateMovesDialog::fill);
    fill();
    resize(460, 360);
}

// The position's GUI moves are fetched again on every change and filtered by the book's full-list
// index, which updateDialogText compares with each row's bookpriority.
void UpdateMovesDialog::fill() {
    const int i = books_->currentIndex();
    // With no writable book there is no selection, and the editor is left empty.
    if (i < 0) {
        lines_->clear();
        return;
    }
    const auto rows = parseBookText(session_.guiMovesText(positionText_));
    lines_->setPlainText(QString::fromStdString(updateDialogText(rows, indexes_[i])));
}

// Returns E_FAIL with a message and does not touch the session when no writable book is selected.
Status UpdateMovesDialog::apply(std::string* error) {
    const int i = books_->currentIndex();
    if (i < 0) {
        if (error) *error = "No user book selected !";
        return E_FAIL;
    }
    return session_.updateMoves(handles_[i], fen_, lines_->toPlainText().toStdString(), error);
}

void UpdateMovesDialog::accept() {
    std::string error;
    // On failure the dialog stays open. onError, when set, replaces the message box, and the box
    // shows plain text so the message is not read as markup.
    if (failed(apply(&error))) {
        const QString text = QString::fromStdString(error);
        if (onError) {
            onError(text);
        } else {
            QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
        return;
    }
    QDialog::accept();
}

ColumnChooserDialog::ColumnChooserDialog(const QStringList& titles, std::uint32_t hidden,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Choose Columns"));
    auto* layout = new QVBoxLayout(this);
    // At most 32 columns get a box, one per bit of the mask.
    for (int c = 0; c < titles.size() && c < 32; ++c) {
        auto* b = new QCheckBox(titles[c], this);
        b->setChecked(!(hidden & (1u << c)));
        b->setEnabled(c > 0);  // a row without its move means nothing
        layout->addWidget(b);
        boxes_.push_back(b);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// Bit c is set for each unchecked box, and box 0 is skipped. For example, unchecking columns 2 and
// 3 gives 12.
std::uint32_t ColumnChooserDialog::hidden() const {
    std::uint32_t h = 0;
    for (int c = 1; c < boxes_.size(); ++c)
        if (!boxes_[c]->isChecked()) h |= 1u << c;
    return h;
}

}  // namespace zw::books
