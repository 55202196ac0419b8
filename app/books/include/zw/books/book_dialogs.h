#pragma once
// The "Books" options page (as a dialog), the "New opening book" dialog and
// the dialog that adds or deletes the game's line.
#include <QDialog>
#include <vector>

#include "zw/books/book_session.h"
#include "zw/books/book_variation.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class QLabel;

namespace zw::books {

class BookOptionsDialog : public QDialog {
    Q_OBJECT

  public:
    explicit BookOptionsDialog(BookSession& session, QWidget* parent = nullptr);
    // Writes the flags and selection parameters back (the book list changes at once).
    void accept() override;

    QCheckBox* useGui() const { return useGui_; }
    QCheckBox* useEngine() const { return useEngine_; }
    QSlider* variation() const { return variation_; }
    QSlider* learning() const { return learning_; }
    QListWidget* bookList() const { return list_; }
    // Adds a book as the list's "Add" button does, without a file dialog.
    Status addBook(const QString& file);

  signals:
    void booksChanged();

  private:
    void fillList();
    void showLearning(int value);

    BookSession& session_;
    QCheckBox *useGui_, *useEngine_, *bookPriority_, *movePriority_;
    QRadioButton* distribution_[3];
    QSlider *variation_, *learning_;
    QLabel *variationLabel_, *learningLabel_;
    QListWidget* list_;
};

class NewBookDialog : public QDialog {
    Q_OBJECT

  public:
    explicit NewBookDialog(QWidget* parent = nullptr);
    std::string description() const;
    bool statistics() const;
    bool large() const;

  private:
    QLineEdit* description_;
    QCheckBox* statistics_;
    QCheckBox* large_;
};

// "Add book moves" (and, with remove, "Delete book moves confirm"): the game's
// line up to the current move into, or out of, one of the writable books.
class VariationDialog : public QDialog {
    Q_OBJECT

  public:
    VariationDialog(BookSession& session, GameLine line, bool remove, QWidget* parent = nullptr);
    // The book's handle; -1 when no writable book is open.
    int bookHandle() const;
    VariationText text() const;
    // Sends the line; the failure's sentence in `error`.
    Status apply(std::string* error);
    void accept() override;

    QComboBox* books() const { return books_; }
    QSpinBox* score() const { return score_; }
    QRadioButton* side(int play) const { return side_[play]; }

  private:
    BookSession& session_;
    GameLine line_;
    bool remove_;
    std::vector<int> handles_;
    QComboBox* books_;
    QRadioButton* side_[3];
    QSpinBox* score_;
    QCheckBox* minimax_;
};

// The refusal shown while the engine handles the books.
QString engineHandlesBooksText();

}  // namespace zw::books
