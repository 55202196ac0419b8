/*
 * A dialog that imports games from a database file into one of the session's writable books.
 * start() closes that book in the session and runs a BookImportJob. The job's progress and finish
 * callbacks come from the worker thread and are posted back as queued calls, so progress() and
 * done() run on the GUI thread. done() joins the job, reopens the book at its former position in
 * the list and unlocks the controls. Cancel during a run only asks the job to stop, and the dialog
 * closes from done(). The destructor also cancels, joins and reopens.
 */
#include "zw/books/book_import_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace zw::books {

BookImportDialog::BookImportDialog(BookSession& session, const QString& database, QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(tr("Openingbook import"));
    auto* form = new QFormLayout(this);
    auto* source = new QHBoxLayout;
    database_ = new QLineEdit(database, this);
    auto* browse = new QPushButton(tr("..."), this);
    source->addWidget(database_, 1);
    source->addWidget(browse);
    form->addRow(tr("Database:"), source);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, tr("Database"), database_->text(),
            tr("All databases (*.tdb *.pgn *.epd);;Zugwerk databases (*.tdb);;Portable Game "
               "Notation (*.pgn);;EPD files (*.epd)"));
        if (!f.isEmpty()) database_->setText(f);
    });
    books_ = new QComboBox(this);
    const auto open = session_.books();
    // writable_ and indexes_ run parallel to the combo entries. indexes_ keeps each book's
    // position in the full session list, read-only books included. With books [A read-only, B], B
    // is combo entry 0 with index 1, so openBookAt puts it back second.
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].readOnly) continue;
        books_->addItem(QString::fromStdString(open[i].file));
        writable_.push_back(open[i]);
        indexes_.push_back(static_cast<int>(i));
    }
    form->addRow(tr("Book:"), books_);
    maxMoves_ = new QSpinBox(this);
    maxMoves_->setRange(1, 999);
    // The starting maximum move number is the one a default ImportOptions carries.
    maxMoves_->setValue(transfol::ImportOptions{}.moves);
    form->addRow(tr("Max movenr."), maxMoves_);
    games_ = new QLabel(QStringLiteral("0"), this);
    form->addRow(tr("Games:"), games_);
    totals_ = new QLabel(this);
    form->addRow(totals_);
    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(tr("Start !"), this);
    close_ = new QPushButton(tr("Close"), this);
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    form->addRow(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    connect(close_, &QPushButton::clicked, this, &BookImportDialog::reject);
    resize(480, 200);
}

BookImportDialog::~BookImportDialog() {
    // Stops and joins before any part of the dialog goes; the book then comes back.
    if (job_) {
        job_->cancel();
        job_->wait();
        job_.reset();
        session_.openBookAt(file_, index_);
    }
}

// When onMessage is set it replaces the message box. Otherwise the box is non-modal and deletes
// itself once closed.
void BookImportDialog::message(const QString& text) {
    if (onMessage) {
        onMessage(text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool BookImportDialog::start() {
    // Returns false if a job is already running, and also for an empty source or when no writable
    // book is chosen.
    if (job_) return false;
    const QString source = database_->text().trimmed();
    if (source.isEmpty()) {
        message(tr("No database selected !"));
        return false;
    }
    const int i = books_->currentIndex();
    if (i < 0) {
        message(tr("No user book selected !"));
        return false;
    }
    // The import writes the file through a manager of its own; the game's manager
    // must not hold it meanwhile (a memory book would write its old state back).
    file_ = writable_[static_cast<std::size_t>(i)].file;
    index_ = indexes_[static_cast<std::size_t>(i)];
    // Every handle the session holds on that file is closed, not just the first one.
    for (const OpenBook& b : session_.books())
        if (b.file == file_) session_.closeBook(b.handle);
    emit booksChanged();

    job_ = std::make_unique<BookImportJob>(file_, source.toStdString(), maxMoves_->value());
    // These callbacks run on the worker thread. Each one copies its argument into a call queued to
    // this dialog, so the GUI is touched only on its own thread.
    job_->onProgress = [this](const transfol::ImportTotals& t) {
        QMetaObject::invokeMethod(
            this, [this, t] { progress(t); }, Qt::QueuedConnection);
    };
    job_->onFinished = [this](const BookImportJob::Result& r) {
        QMetaObject::invokeMethod(
            this, [this, r] { done(r); }, Qt::QueuedConnection);
    };
    start_->setEnabled(false);
    database_->setEnabled(false);
    books_->setEnabled(false);
    maxMoves_->setEnabled(false);
    close_->setText(tr("Cancel"));
    games_->setText(QStringLiteral("0"));
    job_->start();
    return true;
}

void BookImportDialog::progress(const transfol::ImportTotals& t) {
    games_->setText(QString::number(t.games));
    totals_->setText(tr("Positions: %1  Moves: %2").arg(t.positions).arg(t.moves));
}

void BookImportDialog::done(const BookImportJob::Result& r) {
    // With no job, the destructor or an earlier done() has already joined and reopened, so there
    // is nothing left to do.
    if (!job_) return;
    job_->wait();
    job_.reset();
    games_->setText(QString::number(r.totals.games));
    // The book is reopened before any message is shown. A failed reopen is reported instead of an
    // import error, and a stopped import shows no error.
    const Status reopened = session_.openBookAt(file_, index_);
    emit booksChanged();
    start_->setEnabled(true);
    database_->setEnabled(true);
    books_->setEnabled(true);
    maxMoves_->setEnabled(true);
    close_->setText(tr("Close"));
    if (failed(reopened))
        message(tr("Error in opening opening book") + "\n" + QString::fromStdString(file_));
    else if (!r.ok && !r.stopped)
        message(tr("Error adding moves !") +
                (r.message.empty() ? QString() : "\n" + QString::fromStdString(r.message)));
    emit importDone(r.ok && !r.stopped);
    // closeWhenDone_ is set when reject() was called during the run, so the dialog closes only
    // now, after the book is back.
    if (closeWhenDone_) QDialog::reject();
}

void BookImportDialog::reject() {
    // Cancel while running stops the import; the dialog goes once the book is back.
    if (job_) {
        job_->cancel();
        closeWhenDone_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace zw::books
