#pragma once
// "Openingbook import": every game of a database into one of the game's writable
// books, on a thread of its own, with the games counted and a Cancel that stops
// between two games. The book leaves the game's list while the import writes it
// and comes back at its place afterwards.
#include <QDialog>
#include <memory>

#include "zw/books/book_import.h"
#include "zw/books/book_session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zw::books {

class BookImportDialog : public QDialog {
    Q_OBJECT

  public:
    // `database`: the active game database, when there is one.
    BookImportDialog(BookSession& session, const QString& database, QWidget* parent = nullptr);
    ~BookImportDialog() override;

    // "Start !"; false (with the message shown) when it cannot start.
    bool start();
    bool running() const { return job_ != nullptr; }
    void reject() override;

    QLineEdit* database() const { return database_; }
    QComboBox* books() const { return books_; }
    QSpinBox* maxMoves() const { return maxMoves_; }
    QLabel* gamesRead() const { return games_; }
    QPushButton* startButton() const { return start_; }
    // Messages (refusals, failures); a message box unless replaced.
    std::function<void(const QString&)> onMessage;

  signals:
    void importDone(bool ok);
    // The book set changed (the book came back with its new moves).
    void booksChanged();

  private:
    void progress(const transfol::ImportTotals& t);
    void done(const BookImportJob::Result& r);
    void message(const QString& text);

    BookSession& session_;
    std::vector<OpenBook> writable_;
    std::vector<int> indexes_;
    std::unique_ptr<BookImportJob> job_;
    std::string file_;  // the book being imported into
    int index_ = -1;    // its place in the list
    bool closeWhenDone_ = false;
    QLineEdit* database_;
    QComboBox* books_;
    QSpinBox* maxMoves_;
    QLabel* games_;
    QLabel* totals_;
    QPushButton* start_;
    QPushButton* close_;
};

}  // namespace zw::books
