/*
 * BoardAdapter joins one board view to one game controller in both directions. It registers with
 * the controller as a view and with the board as its game, and its destructor undoes both. Reads
 * of the position, legal moves, last move, player names and move comments go through the
 * controller's game object. Moves dropped on the board go to the controller's move entry.
 * Controller updates are filtered before they reach the board, and main-line hints also feed the
 * board's evaluation bar.
 */
#include "zw/session/board_adapter.h"

#include <QGuiApplication>
#include <optional>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/controller/game_record_io.h"

namespace zw::session {

namespace {
// Splits a packed move into its four bytes, lowest first: 0x04030201 becomes {1, 2, 3, 4}.
EVAR unpack(std::uint32_t v) {
    return EVAR{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
}  // namespace

BoardAdapter::BoardAdapter(GameController& controller, board::CBoardView* view)
    : controller_(controller), view_(view) {
    controller_.addView(this);
    if (view_) view_->setGame(this);
}

BoardAdapter::~BoardAdapter() {
    controller_.removeView(this);
    if (view_) view_->setGame(nullptr);
}

namespace {
// The game's position; a Chess960 game's X-FEN names its castling rooks, which
// its legal moves (castling as the king taking its rook) need.
CHSBRD readPosition(GameController& controller, std::optional<chess::CastlingFiles>* files) {
    CHSBRD b{};
    std::string fen;
    chess::CastlingFiles f{};
    // Only a Chess960 game is parsed with the X-FEN reader, and only then are its castling files
    // handed back through files.
    const bool c960 = isChess960Game(controller.game());
    if (succeeded(controller.game()->get_Position(&fen)) &&
        (c960 ? chess::readFen960(fen, b, f) : chess::readFen(fen, b)) == 0) {
        if (files && c960) *files = f;
        return b;
    }
    // A position that cannot be fetched or parsed falls back to the standard start position, so
    // callers always get a board.
    chess::readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", b);
    return b;
}
}  // namespace

CHSBRD BoardAdapter::position() const {
    return readPosition(controller_, nullptr);
}

std::vector<EVAR> BoardAdapter::validMoves() const {
    std::vector<EVAR> out;
    std::optional<chess::CastlingFiles> files;
    const CHSBRD b = readPosition(controller_, &files);
    chess::ChessPosition pos;
    // If the board is rejected the list stays empty rather than holding moves of another position.
    if ((files ? pos.setPosition(b, *files) : pos.setPosition(b)) != 0) return out;
    // legalMoves() returns a linked list, walked through next until null.
    for (const chess::MoveNode* n = pos.legalMoves().first; n; n = n->next) out.push_back(n->move);
    return out;
}

std::optional<EVAR> BoardAdapter::lastMove() const {
    std::int32_t ix = 0, packed = 0;
    IPartitur4* game = controller_.game();
    // Indexes count elements from 0; -1 is the start.
    if (failed(game->get_CurrentMoveIndex(&ix)) || ix < 0) return std::nullopt;
    // Any result other than exactly S_OK, or an empty packed value, counts as no last move.
    if (game->Moves(ix, &packed) != S_OK || packed == 0) return std::nullopt;
    return unpack(static_cast<std::uint32_t>(packed));
}

int BoardAdapter::userMove(const std::string& text, const void*) {
    // While setup_ is set, drops are refused with 1 and the controller never sees them.
    if (setup_) return 1;
    // Ctrl held while dropping: the move goes in even where it repeats one.
    const bool ctrl = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    return controller_.userMove(text, this, ctrl);
}

int BoardAdapter::playMode(int side) const {
    // Side 0 is White; any other value reads Black.
    return side == 0 ? controller_.whiteMode() : controller_.blackMode();
}

void BoardAdapter::setPlayMode(int side, int mode) {
    // The controller sets both modes as a pair, so the other side's current mode is read back and
    // passed unchanged.
    if (side == 0)
        controller_.setPlayMode(mode, controller_.blackMode());
    else
        controller_.setPlayMode(controller_.whiteMode(), mode);
}

bool BoardAdapter::isAnalysing() const {
    return controller_.hasState(STATE_ANALYZING);
}

bool BoardAdapter::isComputing() const {
    return controller_.hasState(STATE_COMPUTING);
}

std::string BoardAdapter::playerName(int side) const {
    std::string name;
    if (side == 0)
        controller_.game()->get_White(&name);
    else
        controller_.game()->get_Black(&name);
    return name;
}

bool BoardAdapter::loadPosition(const std::string& fen) {
    return controller_.loadPosition(fen);
}

std::string BoardAdapter::moveComment() const {
    std::int32_t ix = 0;
    std::string text;
    // If the index cannot be read, ix stays 0 and the comment at index 0 is used; setMoveComment
    // behaves the same way.
    controller_.game()->get_CurrentMoveIndex(&ix);
    controller_.game()->get_Annotations(ix, &text);
    return text;
}

void BoardAdapter::setMoveComment(const std::string& text) {
    std::int32_t ix = 0;
    controller_.game()->get_CurrentMoveIndex(&ix);
    controller_.game()->put_Annotations(ix, text);
}

void BoardAdapter::onUpdate(View* sender, int code, const Hint* hint) {
    if (!view_) return;
    if (code == VIEW_MAIN_LINE && hint) {
        const auto& line = static_cast<const HintMainVar&>(*hint);
        // Scores arrive from White's side already; mate scores stay off the bar.
        const int score = line.line.score;
        // Centipawns become pawns, so 150 shows as 1.5. Book lines and scores at or beyond ±20000
        // leave the bar as it was.
        if (!line.book && score > -20000 && score < 20000) view_->setEvaluation(score / 100.0);
        return;
    }
    // A new game clears the bar and then still falls through, so the board gets the update too.
    if (code == VIEW_NEW_GAME) view_->setEvaluation(std::nullopt);
    // The board view takes a device's board as its 64 bytes.
    if (code == VIEW_DEVICE_BOARD) {
        // A device-board hint of any other type is dropped without reaching the board.
        if (const auto* b = dynamic_cast<const HintDeviceBoard*>(hint))
            view_->onUpdate(sender, code, b->squares.data());
        return;
    }
    view_->onUpdate(sender, code, hint);
}

}  // namespace zw::session
