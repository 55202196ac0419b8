#pragma once
// The book window: the open books, the moves the books know for the current
// position (editable: colour, flag, score, comment) and the information
// books' statistics.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zw/books/book_session.h"
#include "zw/controller/controller_links.h"

class QTableWidget;
class QTableWidgetItem;

namespace zw {
class SettingsRoot;
}

namespace zw::books {

class BookWindow : public QWidget, public View {
    Q_OBJECT

  public:
    enum MoveColumn {
        ColMove,
        ColPri,
        ColFlg,
        ColScore,
        ColWhite,
        ColBlack,
        ColTotal,
        ColLearning,
        ColEco,
        ColSScore,
        ColPlayed,
        ColBook,
        ColComment,
        MoveColumns
    };

    struct Position {
        std::string fen;
        std::string gameText;  // the game up to the position, for move-tree books
    };

    BookWindow(BookSession& session, std::function<Position()> position, QWidget* parent = nullptr);

    // The engine's own book moves, shown below the GUI books' ones.
    void setEngineBookSource(std::function<std::string()> source) {
        engineBook_ = std::move(source);
    }
    void refresh();
    void onUpdate(View* sender, int code, const Hint* hint) override;

    QTableWidget* booksGrid() const { return books_; }
    QTableWidget* movesGrid() const { return moves_; }
    QTableWidget* infoGrid() const { return info_; }
    const std::vector<BookMoveRow>& rows() const { return rows_; }
    int rowOfMove(const QString& move) const;

    // The context menu's commands on a row of the moves grid.
    Status setRowPriority(int row, int priority);
    Status restoreRowColor(int row);
    Status deleteRow(int row);
    Status setRowComment(int row, const std::string& comment);
    // The visible columns: tab-separated, one line per row.
    QString gridText() const;
    // Bits of the moves grid's hidden columns (the move column always shows).
    std::uint32_t hiddenColumns() const { return hidden_; }
    void setHiddenColumns(std::uint32_t hidden);
    // "Choose Columns..": the chooser, applied on OK.
    void chooseColumns();
    // "Insert Move(s)..": the "Update book moves" dialog for the position.
    void insertMoves();
    // Messages for the user (refusals, failures): shown by the caller.
    std::function<void(const QString&)> onError;

  signals:
    void columnsChanged(std::uint32_t hidden);

  private:
    void cellEdited(QTableWidgetItem* item);
    int bookHandleOfRow(int row) const;
    void movesMenu(const QPoint& at);
    void booksMenu(const QPoint& at);
    void fail(const QString& text);

    BookSession& session_;
    std::function<Position()> position_;
    std::function<std::string()> engineBook_;
    std::vector<BookMoveRow> rows_;
    std::vector<OpenBook> open_;
    std::string fen_;
    std::string positionText_;
    std::uint32_t hidden_ = 0;
    bool filling_ = false;
    QTableWidget* books_;
    QTableWidget* moves_;
    QTableWidget* info_;
};

// The window's visible columns from the settings, and every choice written back.
void keepColumnsInSettings(BookWindow& window, const SettingsRoot& settings);

}  // namespace zw::books
