/*
 * Shows the moves list as a read-only rich-text document built from moves_text runs, recording for
 * each game entry the character span its runs occupy. Those spans drive three things: highlighting
 * the current move, mapping clicks, keys and right clicks back to entries, and rewriting one entry
 * in place after its symbols change. A full rebuild clears the document and the spans together. A
 * move appended to a game without a result adds only its own runs, and tailStart_ follows the
 * position where the result text begins. navigateTo sets navigating_ around its own controller
 * call, so the resulting notifications are ignored and it highlights once itself.
 */
#include "zw/views/moves_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "zw/controller/game_controller.h"
#include "zw/views/view_style.h"
#include "zw/views/view_text.h"

namespace zw {

CMovesView::CMovesView(GameController& controller, QWidget* parent)
    : QTextEdit(parent), controller_(controller) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rebuild();
}

void CMovesView::setOptions(const views::MovesOptions& options) {
    options_ = options;
    rebuild();
}

namespace {

// Line breaks become paragraphs indented by their variation level: a break
// inside a run starts that run's level, one ending it goes back to the parent's.
void insertRun(QTextCursor& c, const views::TextRun& run) {
    const QTextCharFormat format = views::runFormat(run);
    const QString text = QString::fromStdString(run.text);
    qsizetype from = 0;
    // For example, ")\n" at level 2 inserts ")" and then a block at level 1, since nothing follows
    // the break, while "\n( " at level 2 opens a block at level 2. A text ending in a break leaves
    // from equal to its size, so the next pass finds no break and stops.
    while (from <= text.size()) {
        const qsizetype nl = text.indexOf('\n', from);
        const QString piece = text.mid(from, nl < 0 ? -1 : nl - from);
        if (!piece.isEmpty()) c.insertText(piece, format);
        if (nl < 0) break;
        const int level = nl + 1 < text.size() ? run.level : std::max(0, run.level - 1);
        QTextBlockFormat block;
        block.setLeftMargin(views::kIndentPerLevel * level);
        c.insertBlock(block, format);
        from = nl + 1;
    }
}

}  // namespace

// Appends at the document end. An entry's span runs from the start of its first run to the end of
// its last, so its number, move, info and comment all belong to it. Header and result runs carry
// entry -1 and get no span.
void CMovesView::writeRuns(const std::vector<views::TextRun>& runs) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    // One edit block: the document lays itself out once, not once per run.
    c.beginEditBlock();
    for (const auto& run : runs) {
        const int at = c.position();
        insertRun(c, run);
        if (run.entry < 0) continue;
        auto ix = static_cast<std::size_t>(run.entry);
        // Spans in between are created by resize and keep a negative start until their own entry
        // writes text.
        if (spans_.size() <= ix) spans_.resize(ix + 1);
        Span& s = spans_[ix];
        if (s.start < 0) s.start = at;
        s.length = c.position() - s.start;
    }
    c.endEditBlock();
}

void CMovesView::rebuild() {
    IPartitur4* game = controller_.game();
    spans_.clear();
    document()->clear();
    // Updates stay off while the whole text is inserted, so nothing repaints in between.
    setUpdatesEnabled(false);
    auto runs = views::headerRuns(game, options_);
    std::int32_t count = 0;
    if (game->Count(&count) != S_OK) count = 0;
    spans_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t ix = 0; ix < count; ++ix) {
        auto entry = views::entryRuns(game, ix, options_);
        runs.insert(runs.end(), std::make_move_iterator(entry.begin()),
                    std::make_move_iterator(entry.end()));
    }
    writeRuns(runs);
    // characterCount includes the closing paragraph separator, so one less is the end of the text
    // that comes before the result.
    tailStart_ = document()->characterCount() - 1;
    writeRuns(views::resultRuns(game));
    setUpdatesEnabled(true);
    highlight();
}

std::int32_t CMovesView::entryAt(int position) const {
    // Spans are in text order: the last entry starting at or before the position.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), position, [](int pos, const Span& s) {
        return s.start >= 0 && pos < s.start;
    });
    // Walks back past entries without text to the nearest one that has some. The position belongs
    // to that entry only if it falls inside its length; otherwise it lies in text of no entry and
    // gives -1. With span 0 at [10,18) and span 1 at [18,24), position 20 gives 1.
    while (it != spans_.begin()) {
        --it;
        if (it->start >= 0 && position < it->start + it->length)
            return static_cast<std::int32_t>(it - spans_.begin());
        if (it->start >= 0) break;
    }
    return -1;
}

std::pair<int, int> CMovesView::entrySpan(std::int32_t entry) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= spans_.size()) return {-1, 0};
    return {spans_[static_cast<std::size_t>(entry)].start,
            spans_[static_cast<std::size_t>(entry)].length};
}

void CMovesView::highlight() {
    std::int32_t cur = -1;
    controller_.game()->get_CurrentMoveIndex(&cur);
    current_ = cur;
    QList<QTextEdit::ExtraSelection> marks;
    auto [start, length] = entrySpan(cur);
    QTextCursor c(document());
    // An extra selection colours the entry without touching the document or the user's selection.
    // The caret moves to the entry's start so ensureCursorVisible scrolls there.
    if (start >= 0 && length > 0) {
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection mark;
        mark.cursor = c;
        mark.format.setFontUnderline(true);
        mark.format.setBackground(palette().highlight());
        mark.format.setForeground(palette().highlightedText());
        marks.push_back(mark);
        QTextCursor caret(document());
        caret.setPosition(start);
        setTextCursor(caret);
    } else {
        // With no span, a current index of -1 (before the first move) shows the top, and anything
        // else shows the end.
        c.movePosition(cur < 0 ? QTextCursor::Start : QTextCursor::End);
        setTextCursor(c);
    }
    setExtraSelections(marks);
    ensureCursorVisible();
}

void CMovesView::onUpdate(View* /*sender*/, int code, const Hint* /*hint*/) {
    // These notifications come from navigateTo's own goToMove, which highlights afterwards.
    if (navigating_ && (code == VIEW_NAVIGATED || code == VIEW_BACK)) return;
    switch (code) {
        case VIEW_MOVE: {
            IPartitur4* game = controller_.game();
            std::int32_t count = 0, cur = -1;
            game->Count(&count);
            game->get_CurrentMoveIndex(&cur);
            std::int16_t result = 0;
            game->get_Result(&result);
            // Appending works only when exactly one entry is new, that entry is the current one,
            // and no result is set. A result's text, or any other change, needs the full rebuild.
            const bool appended = static_cast<std::size_t>(count) == spans_.size() + 1 &&
                                  cur == count - 1 && (result < 1 || result > 3);
            if (!appended) {
                rebuild();
                break;
            }
            // Only the new entry's text, where the list ends.
            QTextCursor c(document());
            c.movePosition(QTextCursor::End);
            writeRuns(views::entryRuns(game, cur, options_));
            tailStart_ = document()->characterCount() - 1;
            highlight();
            break;
        }
        case VIEW_BACK:
        case VIEW_NAVIGATED:
            highlight();
            break;
        case 0:
        case VIEW_NEW_GAME:
        case VIEW_SETTINGS:
        case VIEW_OPENING:
        case VIEW_DETAILS:
            rebuild();
            break;
        default:
            break;
    }
}

void CMovesView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // The base class finishes any drag selection first; only a plain left click with no selected
    // text moves to an entry.
    if (event->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    navigateTo(entryAt(cursorForPosition(event->position().toPoint()).position()));
}

void CMovesView::navigateTo(std::int32_t entry) {
    if (entry < 0 || entry == current_) return;
    std::int32_t m = 0;
    if (controller_.game()->Moves(entry, &m) != S_OK || views::isOpenMarker(m) ||
        views::isCloseMarker(m))
        return;
    // The controller refuses while its engine computes; the list stays as it is.
    navigating_ = true;
    const bool moved = controller_.goToMove(entry);
    navigating_ = false;
    if (moved) highlight();
}

void CMovesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Enter, Return and Space go to the entry at the caret. Other keys keep their usual
        // text-edit handling, including caret moves.
        navigateTo(entryAt(textCursor().position()));
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CMovesView::contextMenuEvent(QContextMenuEvent* event) {
    // The right-clicked entry becomes current first, so Annotate and the symbol menus act on it.
    navigateTo(entryAt(cursorForPosition(event->pos()).position()));
    QMenu menu(this);
    menu.addAction("&Copy", this, [this] {
        if (textCursor().hasSelection())
            copy();
        else
            QApplication::clipboard()->setText(toPlainText());
    });
    menu.addAction("&Annotate...", this, [this] {
        std::int32_t cur = -1;
        controller_.game()->get_CurrentMoveIndex(&cur);
        std::string old;
        // The dialog does not open when there is no current move or its comment cannot be read.
        if (cur < 0 || controller_.game()->get_Annotations(cur, &old) != S_OK) return;
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(
            this, "Annotate", "Annotation:", QString::fromStdString(old), &ok);
        if (ok) annotateCurrent(text.toStdString());
    });
    menu.addSeparator();
    static const char* const kMoveSymbols[] = {"!",  "?",        "!!",        "??",        "!?",
                                               "?!", "Zugzwang", "Only move", "Worst move"};
    static const char* const kPositionSymbols[] = {
        "==", "=~", "=!", "~~", "+=", "=+", "+-", "-+", "+/-", "-/+"};
    QMenu* moves = menu.addMenu("&Move");
    for (int i = 0; i < 9; ++i)
        moves->addAction(kMoveSymbols[i], this, [this, i] { setSymbol(i + 1); });
    moves->addAction("(none)", this, [this] { setSymbol(0); });
    QMenu* position = menu.addMenu("&Position");
    for (int i = 0; i < 10; ++i)
        position->addAction(kPositionSymbols[i], this, [this, i] { setSymbol(i + 10); });
    position->addAction("(none)", this, [this] { setSymbol(-1); });
    std::int32_t cur = -1;
    controller_.game()->get_CurrentMoveIndex(&cur);
    moves->setEnabled(cur >= 0);
    position->setEnabled(cur >= 0);
    menu.addSeparator();
    // Each toggle edits a copy of options_ through the member pointer and passes it to setOptions,
    // which rebuilds the text.
    auto toggle = [&](const char* text, bool views::MovesOptions::*field) {
        QAction* a = menu.addAction(text, this, [this, field](bool on) {
            views::MovesOptions o = options_;
            o.*field = on;
            setOptions(o);
        });
        a->setCheckable(true);
        a->setChecked(options_.*field);
    };
    toggle("&Long notation", &views::MovesOptions::longNotation);
    toggle("&Figurines", &views::MovesOptions::figurines);
    menu.exec(event->globalPos());
}

bool CMovesView::annotateCurrent(const std::string& text) {
    IPartitur4* game = controller_.game();
    std::int32_t cur = -1;
    if (game->get_CurrentMoveIndex(&cur) != S_OK || cur < 0) return false;
    // The game reads a leading "$n" as a NAG; typed text stays text.
    const bool nagLike = text.size() > 1 && text[0] == '$' && text[1] >= '0' && text[1] <= '9';
    if (game->put_Annotations(cur, nagLike ? " " + text : text) != S_OK) return false;
    // A longer or shorter note changes whether the next Black move needs its number.
    rebuild();
    return true;
}

bool CMovesView::setSymbol(int symbol) {
    IPartitur4* game = controller_.game();
    std::int32_t cur = -1;
    if (game->get_CurrentMoveIndex(&cur) != S_OK || cur < 0) return false;
    std::int32_t nags = 0;
    if (game->get_Nag(cur, &nags) != S_OK) return false;
    // The value is read, changed and written back, and then only this entry's text is redrawn.
    auto value = static_cast<std::uint32_t>(nags);
    if (symbol == 0)
        value = views::clearSymbols(value, views::SymbolKind::Move);
    else if (symbol == -1)
        value = views::clearSymbols(value, views::SymbolKind::Position);
    else
        value = views::applySymbol(value, symbol);
    if (game->put_Nag(cur, static_cast<std::int32_t>(value)) != S_OK) return false;
    rewriteEntry(cur);
    return true;
}

void CMovesView::rewriteEntry(std::int32_t entry) {
    auto [start, length] = entrySpan(entry);
    // An entry without a span cannot be replaced in place, so the whole list is rebuilt.
    if (start < 0) return rebuild();
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    // After the removal the cursor sits at the old start, which is where the new runs go.
    c.removeSelectedText();
    spans_[static_cast<std::size_t>(entry)] = {};
    const auto runs = views::entryRuns(controller_.game(), entry, options_);
    int newLength = 0;
    for (const auto& run : runs) {
        insertRun(c, run);
        newLength = c.position() - start;
    }
    spans_[static_cast<std::size_t>(entry)] = {start, newLength};
    // Later spans and the result position move by the change in length: an 8-character entry
    // rewritten as 10 characters shifts them all by 2.
    const int shift = newLength - length;
    for (std::size_t i = static_cast<std::size_t>(entry) + 1; i < spans_.size(); ++i)
        if (spans_[i].start >= 0) spans_[i].start += shift;
    tailStart_ += shift;
    highlight();
}

}  // namespace zw
