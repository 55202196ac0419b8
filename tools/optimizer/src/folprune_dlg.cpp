/*
 * Qt front end for CBookOptimizer: a main dialog that opens a book, shows its header fields, and
 * runs analyse or optimize, plus a small dialog for choosing new sizes. The optimizer's sink
 * appends text to the message box, and its progress callback moves the progress bar. The work runs
 * on the GUI thread, so setBusy disables the buttons around each run, and the progress callback
 * pumps events to keep the window drawn.
 */
#include "folprune_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zw::optimizer;

COptimizeDlg::COptimizeDlg(int indexSize, int recordSize, QWidget* parent) : QDialog(parent) {
    setObjectName("dialog129");
    setWindowTitle("Optimize settings");
    index_ = new QComboBox(this);
    index_->setObjectName("combo1007");
    // Each item stores its size as item data, which indexSize and recordSize read back.
    for (int v : kIndexSizes) index_->addItem(QString::number(v), v);
    // presetIndexSize guarantees a listed value, so findData never misses here.
    index_->setCurrentIndex(index_->findData(presetIndexSize(indexSize)));
    record_ = new QComboBox(this);
    record_->setObjectName("combo1006");
    for (int v : kRecordSizes) record_->addItem(QString::number(v), v);
    record_->setCurrentIndex(record_->findData(presetRecordSize(recordSize)));
    auto* form = new QFormLayout;
    form->addRow("New Hash index size:", index_);
    form->addRow("New record size:", record_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int COptimizeDlg::indexSize() const {
    // Returns the size stored with the selected item, not its text.
    return index_->currentData().toInt();
}
int COptimizeDlg::recordSize() const {
    return record_->currentData().toInt();
}

CfolpruneDlg::CfolpruneDlg(QWidget* parent)
    : QDialog(parent),
      optimizer_([this](const std::string& text) { append(text); },
                 [this](int percent) {
                     progress_->setValue(percent);
                     QApplication::processEvents();
                 }) {
    setObjectName("dialog102");
    setWindowTitle("Zugwerk Openingbook Optimizer");
    open_ = new QPushButton("Open book ...", this);
    open_->setObjectName("button1000");
    analyse_ = new QPushButton("Analyse", this);
    analyse_->setObjectName("button1003");
    optimize_ = new QPushButton("Optimize...", this);
    optimize_->setObjectName("button1004");
    auto* help = new QPushButton("Help", this);
    // Analyse and Optimize need an open book and are enabled by openBook on success.
    analyse_->setEnabled(false);
    optimize_->setEnabled(false);
    info_ = new QTreeWidget(this);
    info_->setObjectName("list1002");
    info_->setHeaderLabels({"Field", "Value"});
    info_->setRootIsDecorated(false);
    info_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    message_ = new QPlainTextEdit(this);
    message_->setObjectName("text1005");
    message_->setReadOnly(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress1008");
    progress_->setRange(0, 100);
    progress_->hide();

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {open_, analyse_, optimize_, help}) buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(info_, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(message_, 1);
    layout->addWidget(progress_);
    resize(640, 520);

    connect(open_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Open book", QString(),
                                                          "Opening books (*.bk);;All files (*)");
        if (!path.isEmpty()) openBook(path);
    });
    connect(analyse_, &QPushButton::clicked, this, [this] { analyse(); });
    connect(optimize_, &QPushButton::clicked, this, [this] { optimize(); });
    connect(help, &QPushButton::clicked, this, [this] {
        QMessageBox::information(
            this, windowTitle(),
            "Open a book, then Analyse checks every link and move entry and reports the chain "
            "lengths. Optimize... writes a new copy with the chosen hash index and record "
            "sizes, every chain in consecutive records, and keeps the original as a backup.");
    });
}

QString CfolpruneDlg::messages() const {
    return message_->toPlainText();
}

void CfolpruneDlg::append(const std::string& text) {
    // Text is taken in the local 8-bit encoding, and carriage returns are dropped because the
    // sink's messages use "\r\n" in places.
    QString t = QString::fromLocal8Bit(text.c_str());
    t.remove('\r');
    // Moving to the end first makes the insert append even if the user has placed the cursor
    // elsewhere in the box.
    message_->moveCursor(QTextCursor::End);
    message_->insertPlainText(t);
    message_->moveCursor(QTextCursor::End);
}

void CfolpruneDlg::fillInformation() {
    info_->clear();
    for (const auto& [field, value] : optimizer_.information())
        info_->addTopLevelItem(new QTreeWidgetItem(
            {QString::fromStdString(field), QString::fromLocal8Bit(value.c_str())}));
}

bool CfolpruneDlg::openBook(const QString& path) {
    const bool ok = optimizer_.openBook(path.toLocal8Bit().toStdString());
    // Refreshed even on failure, so a failed open empties the table, since the optimizer cleared
    // its information.
    fillInformation();
    analyse_->setEnabled(ok);
    optimize_->setEnabled(ok);
    return ok;
}

void CfolpruneDlg::setBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        progress_->setValue(0);
        progress_->show();
    } else {
        progress_->hide();
        QApplication::restoreOverrideCursor();
    }
    open_->setEnabled(!busy);
    // After a run the buttons come back only if a book is still open.
    analyse_->setEnabled(!busy && optimizer_.isOpen());
    optimize_->setEnabled(!busy && optimizer_.isOpen());
}

void CfolpruneDlg::analyse() {
    setBusy(true);
    optimizer_.analyse();
    setBusy(false);
}

void CfolpruneDlg::optimize() {
    // The settings dialog opens on the book's current sizes, or on the first offered ones when
    // these are not in the lists.
    COptimizeDlg dlg(optimizer_.header().indexEntries, optimizer_.header().recordSize, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // Size combinations the optimizer refuses are reported before any file is written.
    if (const auto refusal = optimizer_.refusal(dlg.indexSize(), dlg.recordSize())) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(*refusal));
        return;
    }
    setBusy(true);
    optimizer_.optimize(dlg.indexSize(), dlg.recordSize());
    // After a successful optimize the book was reopened, so the table now shows the new file's
    // header.
    fillInformation();
    setBusy(false);
}
