#include "zw/books/book_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "zw/books/book_dialogs.h"
#include "zw/books/book_update.h"
#include "zw/books/book_update_dialog.h"
#include "zw/settings/settings_root.h"

namespace zw::books {

namespace {

// Makes a table with one column per title and no rows. Whole single rows are selected, and a right
// click emits customContextMenuRequested instead of showing a default menu. The parent, the
// splitter here, takes ownership.
QTableWidget* grid(QWidget* parent, const QStringList& titles) {
    auto* t = new QTableWidget(0, titles.size(), parent);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Without editable the item lacks ItemIsEditable, so a double click does nothing in that cell even
// though the move table allows edit triggers.
QTableWidgetItem* cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable) f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

// Gives the text colour for a move's priority. Priority 3, and any value outside 0 to 5, uses the
// palette's normal text colour. For example, priority 1 gives (230, 120, 0).
QColor priorityColor(int priority) {
    switch (priority) {
        case 0:
            return QColor(200, 0, 0);
        case 1:
            return QColor(230, 120, 0);
        case 2:
            return QColor(140, 0, 160);
        case 4:
            return QColor(0, 60, 210);
        case 5:
            return QColor(0, 140, 0);
        default:
            return QApplication::palette().color(QPalette::Text);
    }
}

// Menu labels indexed by the priority that movesMenu sets, from 0 to 5.
const char* const kPriorityNames[] = {"Red ( no-play )",
                                      "Orange ( temp no-play )",
                                      "Purple ( temp no-play )",
                                      "Black",
                                      "Blue",
                                      "Green"};

}  // namespace

// position is called on every refresh to read the board. session is held by reference, so it must
// outlive the window. The final refresh() fills the tables before any view update arrives.
BookWindow::BookWindow(BookSession& session, std::function<Position()> position, QWidget* parent)
    : QWidget(parent), session_(session), position_(std::move(position)) {
    setWindowTitle(tr("Book"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    books_ = grid(split, {"bk#", "File", "Info"});
    books_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    moves_ = grid(split, {"Move", "pri", "flg", "Score", "White", "Black", "Total", "Learning",
                          "ECO", "SScore", "%Played", "bk#", "Comment"});
    moves_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    info_ = grid(split, {"Move", "+", "=", "-", "%", "AvgELO", "Total", "AvgPerf", "EocPlayer",
                         "EocBestGame"});
    info_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 2);
    layout->addWidget(split);
    // itemChanged also fires for the setItem calls made in refresh; cellEdited filters those out
    // with filling_.
    connect(moves_, &QTableWidget::itemChanged, this, &BookWindow::cellEdited);
    connect(moves_, &QWidget::customContextMenuRequested, this, &BookWindow::movesMenu);
    connect(books_, &QWidget::customContextMenuRequested, this, &BookWindow::booksMenu);
    refresh();
}

// onError may be empty, and then the message is dropped.
void BookWindow::fail(const QString& text) {
    if (onError) onError(text);
}

// Only codes that can change the position or the engine rebuild the tables. The view and the hint
// are not read.
void BookWindow::onUpdate(View*, int code, const Hint*) {
    switch (code) {
        case VIEW_MOVE:
        case VIEW_BACK:
        case VIEW_NAVIGATED:
        case VIEW_NEW_GAME:
        case VIEW_ENGINE_CHANGED:
            refresh();
            break;
        default:
            break;
    }
}

void BookWindow::refresh() {
    // This is set before any setItem below, because each of those raises itemChanged on the move
    // table.
    filling_ = true;
    // A copy: row r of the books table is open_[r], which booksMenu and bookHandleOfRow rely on.
    open_ = session_.books();
    books_->setRowCount(0);
    for (std::size_t i = 0; i < open_.size(); ++i) {
        const OpenBook& b = open_[i];
        const int r = books_->rowCount();
        books_->insertRow(r);
        // The index shown here is the number that a move's bookpriority refers to in
        // bookHandleOfRow.
        books_->setItem(r, 0, cell(QString::number(i), false));
        books_->setItem(r, 1,
                        cell(QString::fromStdString(b.file) +
                                 (b.readOnly ? QStringLiteral(" (ReadOnly)") : QString()),
                             false));
        books_->setItem(r, 2, cell(QString::fromStdString(b.summary), false));
    }
    books_->resizeColumnToContents(0);
    books_->resizeColumnToContents(1);

    // Without a position callback an empty Position is used. fen_ and positionText_ are kept so
    // that later edits and the insert dialog address the position these tables show.
    const Position p = position_ ? position_() : Position{};
    fen_ = p.fen;
    positionText_ = p.fen + "\n" + p.gameText;
    const std::string text =
        session_.windowText(p.fen + "\n" + p.gameText, engineBook_ ? engineBook_() : std::string());
    // rows_ is replaced, so a row index taken before this call refers to the new list.
    rows_ = parseBookText(text);
    moves_->setRowCount(0);
    for (const BookMoveRow& row : rows_) {
        const int r = moves_->rowCount();
        moves_->insertRow(r);
        // A separator row still gets an item in every column, so no cell of that row is left empty
        // of an item.
        if (row.separator) {
            moves_->setItem(r, ColMove, cell(QStringLiteral("---"), false));
            for (int c = 1; c < MoveColumns; ++c) moves_->setItem(r, c, cell({}, false));
            continue;
        }
        auto text = [&](std::string_view name) {
            const std::string* v = row.find(name);
            return v ? QString::fromStdString(*v) : QString();
        };
        auto* move = cell(QString::fromStdString(row.move), false);
        // A missing priority counts as 3, which is the palette colour.
        move->setForeground(priorityColor(row.number("priority", 3)));
        moves_->setItem(r, ColMove, move);
        moves_->setItem(r, ColPri, cell(text("priority"), true));
        moves_->setItem(r, ColFlg, cell(text("flag"), true));
        moves_->setItem(r, ColScore, cell(text("score"), true));
        moves_->setItem(r, ColWhite, cell(text("WhiteWins"), false));
        moves_->setItem(r, ColBlack, cell(text("BlackWins"), false));
        moves_->setItem(r, ColTotal, cell(text("TimesPlayed"), false));
        moves_->setItem(r, ColLearning, cell(text("learning"), false));
        moves_->setItem(r, ColEco, cell(text("ECO"), false));
        moves_->setItem(r, ColSScore, cell(text("sscore"), false));
        // PermilPlayed is in thousandths; dividing by 10 gives a percent with one decimal, so 457
        // shows as 45.7. The cell stays empty when the attribute is absent.
        const std::string* permil = row.find("PermilPlayed");
        moves_->setItem(
            r, ColPlayed,
            cell(permil ? QString::number(row.number("PermilPlayed") / 10.0, 'f', 1) : QString(),
                 false));
        moves_->setItem(r, ColBook, cell(text("bookpriority"), false));
        moves_->setItem(r, ColComment, cell(text("Comment"), true));
    }
    moves_->resizeColumnsToContents();

    // Information books: asked apart. The game text goes along only for its
    // Variant tag: a Chess960 board can look like a normal one.
    info_->setRowCount(0);
    // Only with GUI books. The manager is switched to information books and asked about
    // positionText_, then switched back. If switching on fails nothing is fetched, and a failed
    // fetch leaves infoText empty, so the table stays empty in both cases.
    if (session_.useFlags() & kUseGuiBooks) {
        folianto::IZWFolianto* m = session_.manager();
        std::string infoText;
        if (succeeded(m->PutBookInfo(0, "RetrieveInfoBooks", "1"))) {
            if (failed(m->GetBookMoves(positionText_, &infoText))) infoText.clear();
            // This runs even after a failed fetch, so later GetBookMoves calls are made with
            // RetrieveInfoBooks at "0"; the returned status is not checked.
            m->PutBookInfo(0, "RetrieveInfoBooks", "0");
        }
        for (const BookMoveRow& row : parseBookText(infoText)) {
            if (row.separator) continue;
            const int white = row.number("WhiteWins"), black = row.number("BlackWins");
            const int total = row.number("TimesPlayed");
            // Draws are what remains of the total. For total 10, white 4 and black 3 this gives 3;
            // it is clamped at 0 when the counts disagree.
            const int draws = std::max(0, total - white - black);
            const int r = info_->rowCount();
            info_->insertRow(r);
            // The percent column is (white + draws / 2) * 100 / total, for example (4 + 1.5) * 100
            // / 10 = 55.0. It stays empty when total is 0, so there is no division by zero.
            const QString values[] = {
                QString::fromStdString(row.move),
                QString::number(white),
                QString::number(draws),
                QString::number(black),
                total ? QString::number((white + draws / 2.0) * 100.0 / total, 'f', 1) : QString(),
                QString::number(row.number("AvgElo")),
                QString::number(total),
                QString::number(row.number("AvgEloPerf")),
                row.find("EocPlayer") ? QString::fromStdString(*row.find("EocPlayer")) : QString(),
                row.find("EocBestGame") ? QString::fromStdString(*row.find("EocBestGame"))
                                        : QString()};
            // The ten values line up with the ten titles given to info_.
            for (int c = 0; c < 10; ++c) info_->setItem(r, c, cell(values[c], false));
        }
    }
    filling_ = false;
}

// Returns the first non-separator row whose move equals move, or -1. A rows_ index is also the
// move table's row.
int BookWindow::rowOfMove(const QString& move) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].separator && QString::fromStdString(rows_[i].move) == move)
            return static_cast<int>(i);
    return -1;
}

// The caller must pass a row inside rows_. bookpriority names an index into open_. When it is
// missing (-1), out of range or read-only, the first writable book is used instead. Example:
// bookpriority=1 with open_[1] read-only and open_[0] writable gives open_[0].handle. The result
// is -1 when no open book is writable.
int BookWindow::bookHandleOfRow(int row) const {
    // The book the line came from; else the first book that may be written.
    const int index = rows_[static_cast<std::size_t>(row)].number("bookpriority", -1);
    if (index >= 0 && index < static_cast<int>(open_.size()) && !open_[index].readOnly)
        return open_[index].handle;
    for (const OpenBook& b : open_)
        if (!b.readOnly) return b.handle;
    return -1;
}

// Returns E_INVALIDARG for a separator or out-of-range row and E_ACCESSDENIED when no book is
// writable; otherwise it returns the session's status. The tables are refreshed whether the update
// succeeded or not.
Status BookWindow::setRowPriority(int row, int priority) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].separator)
        return E_INVALIDARG;
    const BookMoveRow& r = rows_[static_cast<std::size_t>(row)];
    // A missing priority counts as 3 and a missing flag as 0. setPriority turns {4, 0} with target
    // 1 into {1, 2}.
    const PriorityFlag now = setPriority({r.number("priority", 3), r.number("flag", 0)}, priority);
    const int handle = bookHandleOfRow(row);
    if (handle < 0) return E_ACCESSDENIED;
    std::optional<int> score;
    // The score is passed only when the row has one, so the update is not given a score the book
    // never showed.
    if (r.find("score")) score = r.number("score");
    const Status s = session_.updateMove(handle, fen_, r.move, now, score);
    refresh();
    return s;
}

Status BookWindow::restoreRowColor(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].separator)
        return E_INVALIDARG;
    const BookMoveRow& r = rows_[static_cast<std::size_t>(row)];
    const PriorityFlag old{r.number("priority", 3), r.number("flag", 0)};
    // A zero flag means there is no kept priority, so S_FALSE is returned and nothing is written.
    // Otherwise restoreColor turns {1, 2} back into {4, 0}.
    if (old.flag == 0) return S_FALSE;
    const int handle = bookHandleOfRow(row);
    if (handle < 0) return E_ACCESSDENIED;
    std::optional<int> score;
    if (r.find("score")) score = r.number("score");
    const Status s = session_.updateMove(handle, fen_, r.move, restoreColor(old), score);
    refresh();
    return s;
}

Status BookWindow::deleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].separator)
        return E_INVALIDARG;
    const int handle = bookHandleOfRow(row);
    if (handle < 0) return E_ACCESSDENIED;
    const Status s = session_.deleteMove(handle, fen_, rows_[static_cast<std::size_t>(row)].move);
    refresh();
    return s;
}

// No book handle is needed: the comment is stored by position and move.
Status BookWindow::setRowComment(int row, const std::string& comment) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].separator)
        return E_INVALIDARG;
    const Status s = session_.setComment(fen_, rows_[static_cast<std::size_t>(row)].move, comment);
    refresh();
    return s;
}

void BookWindow::cellEdited(QTableWidgetItem* item) {
    // Ignores the signals raised while refresh fills the table.
    if (filling_ || !item) return;
    const int row = item->row();
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].separator) return;
    const BookMoveRow& r = rows_[static_cast<std::size_t>(row)];
    const std::string value = item->text().toStdString();
    Status s = S_OK;
    if (item->column() == ColComment) {
        s = session_.setComment(fen_, r.move, value);
    } else {
        bool ok = false;
        const int n = item->text().trimmed().toInt(&ok);
        // Starts from the row's stored values, so only the edited column changes.
        PriorityFlag pf{r.number("priority", 3), r.number("flag", 0)};
        std::optional<int> score;
        if (r.find("score")) score = r.number("score");
        if (item->column() == ColPri) {
            // Accepted ranges are priority 0 to 5, flag 0 or more, and score -127 to 127. Text
            // that is not a number leaves ok false. Only these columns and the comment column are
            // editable.
            ok = ok && n >= 0 && n <= 5;
            pf.priority = n;
        } else if (item->column() == ColFlg) {
            ok = ok && n >= 0;
            pf.flag = n;
        } else if (item->column() == ColScore) {
            ok = ok && n >= -127 && n <= 127;
            score = n;
        }
        const int handle = bookHandleOfRow(row);
        // A refused value shows the range message and sets S_FALSE instead of sending anything.
        if (!ok) {
            fail(
                tr("The score must be between -127 and +127. Priority is a number between 0 and "
                   "5, when it is less then 3 the move is never played."));
            s = S_FALSE;
        } else if (handle < 0) {
            s = E_ACCESSDENIED;
        } else {
            s = session_.updateMove(handle, fen_, r.move, pf, score);
        }
    }
    // Not now: the grid's edited item is still in use.
    QMetaObject::invokeMethod(this, &BookWindow::refresh, Qt::QueuedConnection);
    // The status is shown as eight hex digits, zero padded.
    if (failed(s))
        fail(tr("The book refused the change (status 0x%1).").arg(unsigned(s), 8, 16, QChar('0')));
}

// Produces tab-separated text: the header line first, then one line per row. Hidden columns are
// left out, and a cell without an item gives an empty field.
QString BookWindow::gridText() const {
    auto line = [&](auto textOf) {
        QStringList cells;
        for (int c = 0; c < moves_->columnCount(); ++c)
            if (!moves_->isColumnHidden(c)) cells << textOf(c);
        return cells.join('\t') + '\n';
    };
    QString out = line([&](int c) { return moves_->horizontalHeaderItem(c)->text(); });
    for (int r = 0; r < moves_->rowCount(); ++r)
        out += line(
            [&](int c) { return moves_->item(r, c) ? moves_->item(r, c)->text() : QString(); });
    return out;
}

// Bit c hides column c. Bit 0 is cleared, so the Move column stays visible: 0b101 becomes 0b100
// and hides only column 2. Columns from 32 on are never hidden.
void BookWindow::setHiddenColumns(std::uint32_t hidden) {
    hidden_ = hidden & ~1u;
    for (int c = 0; c < moves_->columnCount(); ++c)
        moves_->setColumnHidden(c, c < 32 && (hidden_ & (1u << c)));
}

void BookWindow::chooseColumns() {
    QStringList titles;
    for (int c = 0; c < moves_->columnCount(); ++c)
        titles << moves_->horizontalHeaderItem(c)->text();
    ColumnChooserDialog dialog(titles, hidden_, this);
    // columnsChanged is emitted only when the dialog is accepted and the mask differs.
    if (dialog.exec() != QDialog::Accepted || dialog.hidden() == hidden_) return;
    setHiddenColumns(dialog.hidden());
    emit columnsChanged(hidden_);
}

void BookWindow::insertMoves() {
    // Inserting moves goes through the GUI books, so without them only the message is shown.
    if (!(session_.useFlags() & kUseGuiBooks)) {
        fail(engineHandlesBooksText());
        return;
    }
    UpdateMovesDialog dialog(session_, fen_, positionText_, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

// rowAt gives -1 below the last row. row is captured when the menu opens and used when an action
// fires.
void BookWindow::movesMenu(const QPoint& at) {
    const int row = moves_->rowAt(at.y());
    QMenu menu(this);
    for (int p = 0; p <= 5; ++p)
        menu.addAction(tr(kPriorityNames[p]), this, [this, row, p] {
            if (failed(setRowPriority(row, p))) fail(tr("The move could not be changed."));
        });
    menu.addAction(tr("Restore move color"), this, [this, row] { restoreRowColor(row); });
    menu.addSeparator();
    menu.addAction(tr("Delete Move"), this, [this, row] {
        if (failed(deleteRow(row))) fail(tr("The move could not be deleted."));
    });
    const bool onMove = row >= 0 && !rows_[static_cast<std::size_t>(row)].separator;
    // Only the priority, restore and delete actions added so far depend on the clicked row. The
    // three added below stay enabled anywhere.
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) a->setEnabled(onMove);
    menu.addAction(tr("Insert Move(s).."), this, &BookWindow::insertMoves);
    menu.addAction(tr("&Copy"), this, [this] { QApplication::clipboard()->setText(gridText()); });
    menu.addAction(tr("Choose Columns.."), this, &BookWindow::chooseColumns);
    menu.exec(moves_->viewport()->mapToGlobal(at));
}

void BookWindow::booksMenu(const QPoint& at) {
    const int row = books_->rowAt(at.y());
    // Clicks outside a book row open no menu. The handle, not the row, is captured, because every
    // action refreshes and may reorder open_.
    if (row < 0 || row >= static_cast<int>(open_.size())) return;
    const int handle = open_[static_cast<std::size_t>(row)].handle;
    QMenu menu(this);
    menu.addAction(tr("Close Book"), this, [this, handle] {
        session_.closeBook(handle);
        refresh();
    });
    menu.addAction(tr("book up"), this, [this, handle] {
        // -1 moves the book toward the top of the list, +1 toward the bottom.
        session_.moveBook(handle, -1);
        refresh();
    });
    menu.addAction(tr("book down"), this, [this, handle] {
        session_.moveBook(handle, +1);
        refresh();
    });
    menu.exec(books_->viewport()->mapToGlobal(at));
}

// Applies the stored mask once, then writes the text back on every columnsChanged. settings is
// captured by reference, so it must outlive the window. The connection ends with the window.
void keepColumnsInSettings(BookWindow& window, const SettingsRoot& settings) {
    static constexpr const char* kKey = "BookColumnsHidden";
    std::string hidden;
    settings.readString("Settings", kKey, hidden);
    window.setHiddenColumns(hiddenColumnsFromText(hidden, BookWindow::MoveColumns));
    QObject::connect(&window, &BookWindow::columnsChanged, &window, [&settings](std::uint32_t h) {
        settings.writeString("Settings", kKey, hiddenColumnsText(h));
    });
}

}  // namespace zw::books
