#pragma once
// The promotion choice. It is opened without a nested event loop; the board
// waits for `chosen` or `cancelled`. Closing the dialog cancels the move.
#include <QDialog>

namespace zw::board {

class CPromoteDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CPromoteDlg(QWidget* parent = nullptr);
    // 'Q', 'R', 'B' or 'N' once chosen; 0 while open or when cancelled.
    char choice() const { return choice_; }

  signals:
    void chosen(char piece);
    void cancelled();

  private:
    void choose(char piece);
    char choice_ = 0;
};

}  // namespace zw::board
