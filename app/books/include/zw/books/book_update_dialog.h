#pragma once
// "Update book moves": the position's moves of one writable book as editable
// lines ("e4 priority=3 score=12"), sent to that book on OK.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zw/books/book_session.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace zw::books {

class UpdateMovesDialog : public QDialog {
    Q_OBJECT

  public:
    // `positionText` is the FEN, a line feed and the game text, as the book window asks.
    UpdateMovesDialog(BookSession& session, std::string fen, std::string positionText,
                      QWidget* parent = nullptr);
    // Sends the lines to the chosen book; the reason of a refusal in `error`.
    Status apply(std::string* error);
    void accept() override;

    QComboBox* books() const { return books_; }
    QPlainTextEdit* lines() const { return lines_; }
    // A refusal is shown through this (a message box unless replaced).
    std::function<void(const QString&)> onError;

  private:
    void fill();

    BookSession& session_;
    std::string fen_;
    std::string positionText_;
    std::vector<int> handles_;
    std::vector<int> indexes_;  // list positions of the writable books
    QComboBox* books_;
    QPlainTextEdit* lines_;
};

// The book window's column chooser: one check box per column, the first fixed.
class ColumnChooserDialog : public QDialog {
    Q_OBJECT

  public:
    ColumnChooserDialog(const QStringList& titles, std::uint32_t hidden, QWidget* parent = nullptr);
    std::uint32_t hidden() const;
    QList<QCheckBox*> boxes() const { return boxes_; }

  private:
    QList<QCheckBox*> boxes_;
};

}  // namespace zw::books
