#pragma once
// "Select Piece Set": the sets on offer with a small board drawn in the one
// under the cursor. A set that fails to load says why and cannot be chosen.
#include <QDialog>
#include <memory>

#include "zw/board/board_painter.h"
#include "zw/pieces/catalog.h"

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace zw::board {

class CSelectPieceSetDlg : public QDialog {
    Q_OBJECT
  public:
    CSelectPieceSetDlg(std::vector<pieces::PieceSetEntry> entries, const QString& current,
                       QWidget* parent = nullptr);
    // The chosen set, loaded; null until a loadable one is selected.
    std::shared_ptr<const pieces::PieceSet> chosen() const { return chosen_; }
    QString chosenName() const;

  private:
    void preview(int row);

    std::vector<pieces::PieceSetEntry> entries_;
    std::shared_ptr<const pieces::PieceSet> chosen_;
    BoardPainter painter_;
    QListWidget* list_;
    QLabel* picture_;
    QLabel* error_;
    QDialogButtonBox* buttons_;
};

}  // namespace zw::board
