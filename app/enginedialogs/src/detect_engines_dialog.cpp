/*
 * Lists the engines found in the given folders, searching on a worker thread that starts in the
 * constructor and runs detectEngines with a three-second timeout for each probe. The worker never
 * touches widgets: each file name and the final list are posted back as queued calls, so probing()
 * and finish() run on the dialog's thread. The destructor sets cancel_ and joins the worker.
 * finish() adds the rows in found_ order, which lets selected() turn the current row into an index
 * into found_.
 */
#include "zw/enginedialogs/detect_engines_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zw/enginedialogs/engine_catalog.h"

namespace zw::enginedialogs {

DetectEnginesDialog::DetectEnginesDialog(std::vector<std::filesystem::path> folders,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Detect Engines"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(3);
    list_->setHeaderLabels({tr("Engine"), tr("Type"), tr("File")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Import..."));
    // Import stays disabled until some row is current.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(list_, &QTreeWidget::currentItemChanged, buttons, [buttons](QTreeWidgetItem* item) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(item != nullptr);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 380);

    // The folder list is moved into the thread, so the caller's vector is not used after the
    // constructor returns.
    worker_ = std::thread([this, folders = std::move(folders)] {
        auto found = detectEngines(
            folders, std::chrono::milliseconds(3000),
            [&](const std::filesystem::path& f) {
                QMetaObject::invokeMethod(
                    this, [this, t = QString::fromStdString(f.string())] { probing(t); },
                    Qt::QueuedConnection);
            },
            &cancel_);
        QMetaObject::invokeMethod(
            this, [this, found = std::move(found)]() mutable { finish(std::move(found)); },
            Qt::QueuedConnection);
    });
}

DetectEnginesDialog::~DetectEnginesDialog() {
    // cancel_ is only checked between files, so the join can still wait for the probe in progress,
    // which is bounded by the three-second timeout.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void DetectEnginesDialog::probing(const QString& file) {
    status_->setText(tr("Asking %1 ...").arg(file));
}

void DetectEnginesDialog::finish(std::vector<DetectedEngine> found) {
    found_ = std::move(found);
    // done_ is set before the signal is emitted, so a listener already sees finished() as true.
    done_ = true;
    for (const DetectedEngine& d : found_)
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{
            // An engine that did not name itself is shown by its file name.
            QString::fromStdString(d.name.empty() ? d.executable.filename().string() : d.name),
            QString::fromStdString(protocolTypeName(d.protocol)),
            QString::fromStdString(d.executable.string())}));
    status_->setText(found_.empty() ? tr("No engine was found.")
                                    : tr("%n engine(s) found.", nullptr, int(found_.size())));
    emit searchFinished();
}

std::optional<DetectedEngine> DetectEnginesDialog::selected() const {
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    // Bounds-checks the row against found_; with no current item the row is -1 and the result is
    // none.
    if (row < 0 || row >= static_cast<int>(found_.size())) return std::nullopt;
    return found_[static_cast<std::size_t>(row)];
}

}  // namespace zw::enginedialogs
