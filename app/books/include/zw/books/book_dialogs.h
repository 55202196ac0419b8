#pragma once
// The "Books" options page (as a dialog) and the "New opening book" dialog.
#include <QDialog>

#include "zw/books/book_session.h"

class QCheckBox;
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

}  // namespace zw::books
