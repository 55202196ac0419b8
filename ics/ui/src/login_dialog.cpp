/*
 * Asks for a login name and password for one host. It offers to keep the password in the keyring
 * and warns in plain text that telnet sends both unencrypted. The constructor builds the widgets
 * once; the caller runs the dialog and then reads name(), password() and dontAskAgain() straight
 * from them.
 */
#include "zw/ics/ui/login_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zw::ics {

LoginDialog::LoginDialog(const QString& host, const QString& name, bool direct, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Log in to %1").arg(host));
    auto* form = new QFormLayout;
    name_ = new QLineEdit(name);
    name_->setMaxLength(20);
    password_ = new QLineEdit;
    password_->setMaxLength(20);
    password_->setEchoMode(QLineEdit::Password);
    // When direct is true the password box is disabled, leaving only the name to fill in; the test
    // counts exactly one disabled line edit in that case.
    password_->setEnabled(!direct);
    form->addRow(tr("Name:"), name_);
    form->addRow(tr("Password:"), password_);
    dontAsk_ = new QCheckBox(tr("Don't ask again (the password goes to the keyring)"));
    auto* warning = new QLabel(
        tr("The connection is plain telnet: it is not encrypted, and the name and password "
           "can be read on the way. Use a password you use nowhere else."));
    warning->setWordWrap(true);
    warning->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(dontAsk_);
    box->addWidget(warning);
    box->addWidget(buttons);
}

QString LoginDialog::name() const {
    // Only the name is trimmed; password() returns the text exactly as typed, blanks included.
    return name_->text().trimmed();
}
QString LoginDialog::password() const {
    return password_->text();
}
bool LoginDialog::dontAskAgain() const {
    return dontAsk_->isChecked();
}

}  // namespace zw::ics
