/*
 * Builds a form that asks for a book's short description and three independent choices: win/loss
 * statistics, large size and move-order scoring. The getters only read the widgets, so they still
 * hold the user's answers after exec() returns. CTransfolDlg::onNew reads them only when the
 * dialog was accepted and passes them to createNewBook.
 */
#include "new_book_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "zw/transfol/messages.h"

namespace zw::transfol {

CNewBookDescriptionDlg::CNewBookDescriptionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text::kNewBookTitle);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    description_ = new QLineEdit(this);
    // Object names let each widget be looked up with findChild, for example to fill in or tick it
    // without a mouse.
    description_->setObjectName("description");
    form->addRow(tr("Short description:"), description_);
    layout->addLayout(form);
    statistics_ = new QCheckBox(tr("Create book with win/loss statistics"), this);
    statistics_->setObjectName("statistics");
    large_ = new QCheckBox(tr("Large book"), this);
    large_->setObjectName("large");
    byMoveOrder_ = new QCheckBox(tr("Score  based on move order (use with MVS books)."), this);
    byMoveOrder_->setObjectName("byMoveOrder");
    layout->addWidget(statistics_);
    layout->addWidget(large_);
    layout->addWidget(byMoveOrder_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only OK makes exec() return QDialog::Accepted; Cancel or closing the window returns
    // Rejected, and onNew then creates nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CNewBookDescriptionDlg::description() const {
    return description_->text();
}
bool CNewBookDescriptionDlg::statistics() const {
    return statistics_->isChecked();
}
bool CNewBookDescriptionDlg::large() const {
    return large_->isChecked();
}
bool CNewBookDescriptionDlg::byMoveOrder() const {
    return byMoveOrder_->isChecked();
}

}  // namespace zw::transfol
