#pragma once
// "New Opening Book": the description and the kind of book to create.
#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace zw::transfol {

class CNewBookDescriptionDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CNewBookDescriptionDlg(QWidget* parent = nullptr);

    QString description() const;
    bool statistics() const;
    bool large() const;
    bool byMoveOrder() const;

  private:
    QLineEdit* description_ = nullptr;
    QCheckBox* statistics_ = nullptr;
    QCheckBox* large_ = nullptr;
    QCheckBox* byMoveOrder_ = nullptr;
};

}  // namespace zw::transfol
