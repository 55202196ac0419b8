/*
 * Dialogs that read and change a BookSession. BookOptionsDialog shows the use flags, the selection
 * settings and the list of open books. Adding, removing or reordering books goes to the session at
 * once, so Cancel does not undo it, while the flags and selection are written only when OK is
 * pressed. NewBookDialog only collects the options for a new book and leaves creating it to its
 * caller. VariationDialog adds the current game line to a writable book, or deletes it from one.
 */
#include "zw/books/book_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "zw/books/book_open_dialog.h"

namespace zw::books {

namespace {

// Both percent settings, variation and learning strength, use this 0 to 100 slider; a stored value
// outside that range is clamped by the slider.
QSlider* percentSlider(QWidget* parent, int value) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, 100);
    s->setValue(value);
    return s;
}

}  // namespace

BookOptionsDialog::BookOptionsDialog(BookSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(tr("Books"));
    const SelectionSettings sel = session_.selection();
    auto* layout = new QVBoxLayout(this);
    useGui_ = new QCheckBox(tr("Use GUI books"), this);
    useEngine_ = new QCheckBox(tr("Use Engine books"), this);
    // useFlags is a bitmask, and each checkbox shows one of its bits.
    useGui_->setChecked(session_.useFlags() & kUseGuiBooks);
    useEngine_->setChecked(session_.useFlags() & kUseEngineBooks);
    layout->addWidget(useGui_);
    layout->addWidget(useEngine_);

    auto* dist = new QGroupBox(tr("Distribution"), this);
    auto* dl = new QHBoxLayout(dist);
    // A button's index is the distribution value kept in SelectionSettings: 0 is random, 1 is by
    // learned scores and 2 is by times played; accept() writes the index back the same way.
    const char* names[] = {"Random", "By learned scores", "By times played"};
    for (int i = 0; i < 3; ++i) {
        distribution_[i] = new QRadioButton(tr(names[i]), dist);
        dl->addWidget(distribution_[i]);
    }
    // An out-of-range stored value still checks one button: 5 clamps to 2 (By times played) and -1
    // clamps to 0 (Random).
    distribution_[std::clamp(sel.distribution, 0, 2)]->setChecked(true);
    layout->addWidget(dist);

    auto* form = new QFormLayout;
    variation_ = percentSlider(this, sel.variation);
    learning_ = percentSlider(this, sel.learningStrength);
    variationLabel_ = new QLabel(tr("Variation:"), this);
    learningLabel_ = new QLabel(this);
    form->addRow(variationLabel_, variation_);
    form->addRow(learningLabel_, learning_);
    layout->addLayout(form);
    // The label follows the slider. The direct call fills it in before the user moves the slider
    // at all.
    connect(learning_, &QSlider::valueChanged, this, &BookOptionsDialog::showLearning);
    showLearning(learning_->value());
    bookPriority_ = new QCheckBox(tr("Book priority select"), this);
    movePriority_ = new QCheckBox(tr("Move priority select"), this);
    // prioritySelect packs two flags: bit value 1 is book priority and bit value 2 is move
    // priority, so a stored 3 checks both boxes.
    bookPriority_->setChecked(sel.prioritySelect & 1);
    movePriority_->setChecked(sel.prioritySelect & 2);
    layout->addWidget(bookPriority_);
    layout->addWidget(movePriority_);

    auto* files = new QGroupBox(tr("Opening book files"), this);
    auto* fl = new QHBoxLayout(files);
    list_ = new QListWidget(files);
    fl->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(tr("Add..."), files);
    auto* remove = new QPushButton(tr("Remove"), files);
    auto* up = new QPushButton(tr("Up"), files);
    auto* down = new QPushButton(tr("Down"), files);
    for (QPushButton* b : {add, remove, up, down}) buttons->addWidget(b);
    buttons->addStretch();
    fl->addLayout(buttons);
    layout->addWidget(files);
    // The chosen file is opened in the session right away through addBook, not when OK is pressed.
    connect(add, &QPushButton::clicked, this, [this] {
        BookOpenDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            addBook(dialog.selectedFiles().front());
    });
    // Maps the selected list row to the session's book handle. This holds only because fillList
    // builds the rows in the same order as session_.books(). It returns -1 when no row is selected
    // or the row is past the end.
    auto current = [this]() -> int {
        const auto open = session_.books();
        const int row = list_->currentRow();
        return row >= 0 && row < static_cast<int>(open.size()) ? open[row].handle : -1;
    };
    // The book is closed at once, and the list is rebuilt even when nothing was selected.
    connect(remove, &QPushButton::clicked, this, [this, current] {
        if (const int h = current(); h >= 0) session_.closeBook(h);
        fillList();
    });
    // After the reorder the list is rebuilt and the selection is put on the moved row, clamped to
    // the list. With three books, Up on row 0 asks for row -1, which clamps to 0.
    auto move = [this, current](int step) {
        const int row = list_->currentRow();
        if (const int h = current(); h >= 0 && session_.moveBook(h, step) == S_OK)
            list_->setCurrentRow(row + step);
        fillList();
        list_->setCurrentRow(std::clamp(row + step, 0, list_->count() - 1));
    };
    connect(up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(down, &QPushButton::clicked, this, [move] { move(+1); });
    fillList();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void BookOptionsDialog::showLearning(int value) {
    learningLabel_->setText(tr("Learning strength (%1%):").arg(value));
}

// The list is always rebuilt from the session, with read-only books marked. booksChanged lets open
// book windows pick up each change.
void BookOptionsDialog::fillList() {
    list_->clear();
    for (const OpenBook& b : session_.books())
        list_->addItem(QString::fromStdString(b.file) +
                       (b.readOnly ? QStringLiteral(" (ReadOnly)") : QString()));
    emit booksChanged();
}

// Opens the file in the session straight away. The too-many-books text is used only for
// FOLIANTO_E_NOHANDLE. The list is refreshed whether or not the open succeeds, and the status goes
// back to the caller.
Status BookOptionsDialog::addBook(const QString& file) {
    const Status s = session_.openBook(file.toStdString());
    if (failed(s)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        s == folianto::FOLIANTO_E_NOHANDLE
                            ? tr("Error ! You have too many books open. Try closing one or more "
                                 "books.")
                            : tr("Error in opening opening book"),
                        QMessageBox::Ok, this);
        box.open();
    }
    fillList();
    return s;
}

// The use flags and selection settings reach the session only here. sel starts
// default-constructed, and the four fields below are then taken from the controls.
void BookOptionsDialog::accept() {
    session_.setUseFlags((useGui_->isChecked() ? kUseGuiBooks : 0) |
                         (useEngine_->isChecked() ? kUseEngineBooks : 0));
    SelectionSettings sel;
    sel.prioritySelect =
        (bookPriority_->isChecked() ? 1 : 0) | (movePriority_->isChecked() ? 2 : 0);
    sel.variation = variation_->value();
    sel.learningStrength = learning_->value();
    // The radio buttons share one parent group, so only one of them can be checked; its index
    // becomes the distribution.
    for (int i = 0; i < 3; ++i)
        if (distribution_[i]->isChecked()) sel.distribution = i;
    session_.setSelection(sel);
    emit booksChanged();
    QDialog::accept();
}

NewBookDialog::NewBookDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("New opening book"));
    auto* form = new QFormLayout(this);
    description_ = new QLineEdit(this);
    // Win/loss statistics are on by default. Large is off.
    statistics_ = new QCheckBox(tr("Generate book with win/loss statistics"), this);
    statistics_->setChecked(true);
    large_ = new QCheckBox(tr("Large book"), this);
    form->addRow(tr("Short description:"), description_);
    form->addRow(statistics_);
    form->addRow(large_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(box);
}

std::string NewBookDialog::description() const {
    return description_->text().toStdString();
}
bool NewBookDialog::statistics() const {
    return statistics_->isChecked();
}
bool NewBookDialog::large() const {
    return large_->isChecked();
}

// The warning the Book menu shows when GUI books are off and the engine handles the books.
QString engineHandlesBooksText() {
    return QObject::tr(
        "Warning ! The books are currently handled by the chess engine. To access these "
        "functions, select 'Use GUI books' in the Books options page.");
}

VariationDialog::VariationDialog(BookSession& session, GameLine line, bool remove, QWidget* parent)
    : QDialog(parent), session_(session), line_(std::move(line)), remove_(remove) {
    // remove picks delete mode, which changes the title here, hides the side, score and minimax
    // controls, and makes apply() delete instead of add.
    setWindowTitle(remove ? tr("Delete book moves confirm") : tr("Add book moves"));
    auto* form = new QFormLayout(this);
    auto* moves = new QLabel(this);
    moves->setTextFormat(Qt::PlainText);
    moves->setWordWrap(true);
    QString shown;
    for (const std::string& m : line_.moves) shown += QString::fromStdString(m) + ' ';
    // The moves are joined with spaces, and trimmed() drops the last space.
    moves->setText(shown.isEmpty() ? tr("(no moves)") : shown.trimmed());
    form->addRow(tr("Moves:"), moves);
    books_ = new QComboBox(this);
    // Only writable books are offered. handles_ is kept parallel to the combo entries, so entry i
    // belongs to handles_[i].
    for (const OpenBook& b : session_.books()) {
        if (b.readOnly) continue;
        books_->addItem(QString::fromStdString(b.file));
        handles_.push_back(b.handle);
    }
    form->addRow(tr("Book:"), books_);
    auto* sides = new QWidget(this);
    auto* sl = new QHBoxLayout(sides);
    sl->setContentsMargins(0, 0, 0, 0);
    // The index of the checked button (0 both, 1 White, 2 Black) is passed as the side argument to
    // variationText in text().
    const char* names[] = {"Bo&th", "&White", "&Black"};
    for (int i = 0; i < 3; ++i) {
        side_[i] = new QRadioButton(tr(names[i]), sides);
        sl->addWidget(side_[i]);
    }
    side_[0]->setChecked(true);
    score_ = new QSpinBox(this);
    // The score can be set from -127 to 127.
    score_->setRange(-127, 127);
    minimax_ = new QCheckBox(tr("Minimax score"), this);
    if (!remove_) {
        form->addRow(tr("Played for:"), sides);
        form->addRow(tr("Score:"), score_);
        form->addRow(minimax_);
    } else {
        sides->hide();
        score_->hide();
        minimax_->hide();
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(box);
}

int VariationDialog::bookHandle() const {
    const int i = books_->currentIndex();
    // With no writable book the combo is empty, its index is -1, and so the result is -1.
    return i >= 0 && i < static_cast<int>(handles_.size()) ? handles_[i] : -1;
}

VariationText VariationDialog::text() const {
    int play = 0;
    for (int i = 0; i < 3; ++i)
        if (side_[i]->isChecked()) play = i;
    return variationText(line_, play, score_->value(), minimax_->isChecked());
}

// The error text is written only when a pointer is passed. It returns E_FAIL when no writable book
// is chosen, E_INVALIDARG for a delete whose line starts from a set-up position, and otherwise the
// session's own status.
Status VariationDialog::apply(std::string* error) {
    const int handle = bookHandle();
    if (handle < 0) {
        if (error) *error = "No user book selected !";
        return E_FAIL;
    }
    if (remove_ && !line_.startFen.empty()) {
        // The book's deletion reads moves from the normal start position only.
        if (error) *error = "Error deleting moves !";
        return E_INVALIDARG;
    }
    // A delete sends only the moves, through movesText. An add sends the full text with the side,
    // score and minimax choices, together with its ply count.
    const VariationText t = remove_ ? movesText(line_) : text();
    const Status s = remove_ ? session_.deleteVariation(handle, t.text)
                             : session_.addVariation(handle, t.text, t.plies);
    if (failed(s) && error) *error = remove_ ? "Error deleting moves !" : "Error adding moves !";
    return s;
}

// On failure the dialog stays open after the message, so the user can pick another book or cancel.
void VariationDialog::accept() {
    std::string error;
    if (failed(apply(&error))) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(error),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QDialog::accept();
}

}  // namespace zw::books
