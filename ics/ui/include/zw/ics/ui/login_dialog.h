#pragma once
// Name and password for a server, with the warning that telnet is not
// encrypted; "Don't ask again" keeps the password in the keyring.
#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace zw::ics {

class LoginDialog : public QDialog {
    Q_OBJECT

  public:
    LoginDialog(const QString& host, const QString& name, bool direct, QWidget* parent = nullptr);
    QString name() const;
    QString password() const;
    bool dontAskAgain() const;

  private:
    QLineEdit* name_;
    QLineEdit* password_;
    QCheckBox* dontAsk_;
};

}  // namespace zw::ics
