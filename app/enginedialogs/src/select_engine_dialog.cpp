/*
 * A dialog that lists the installed engines from listEngines in two columns, name and type, with
 * the running engine preselected. entries_ and the list rows keep the same order, so a row index
 * picks its entry directly. OK stays disabled until a row is current, and a double click accepts.
 */
#include "zw/enginedialogs/select_engine_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zw::enginedialogs {

SelectEngineDialog::SelectEngineDialog(const std::filesystem::path& profileDir,
                                       const EngineChoice& current, QWidget* parent)
    : QDialog(parent), entries_(listEngines(profileDir)) {
    setWindowTitle(tr("Select Engine"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("engineList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Engine"), tr("Type")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    for (const EngineEntry& e : entries_)
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(e.name), QString::fromStdString(e.type)}));
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_);
    // An empty catalogue still opens the dialog, with a hint shown instead of rows.
    if (entries_.empty()) {
        auto* none = new QLabel(
            tr("No engine is installed. Use Engine Import or Detect Engines to add one."), this);
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(list_, &QTreeWidget::currentItemChanged,
            [ok](QTreeWidgetItem* item) { ok->setEnabled(item != nullptr); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // indexOfChoice gives -1 when the current engine is not listed. In that case no row is
    // selected and OK stays off.
    if (const int row = indexOfChoice(entries_, current); row >= 0) {
        list_->setCurrentItem(list_->topLevelItem(row));
        list_->scrollToItem(list_->topLevelItem(row));
    }
    resize(420, 360);
}

std::optional<EngineChoice> SelectEngineDialog::selected() const {
    // No current item maps to -1, which, like any row outside entries_, yields no choice.
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    if (row < 0 || row >= static_cast<int>(entries_.size())) return std::nullopt;
    return entries_[static_cast<std::size_t>(row)].choice;
}

}  // namespace zw::enginedialogs
