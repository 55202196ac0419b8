// The game record's board on the chess core.
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/partitur/board.h"

namespace zw {

namespace {

// Adapter that forwards every Board call to one chess::ChessPosition; clone copy-constructs the
// whole adapter, pos_ included.
class ChessBoard final : public Board {
  public:
    std::unique_ptr<Board> clone() const override { return std::make_unique<ChessBoard>(*this); }
    void reset() override { pos_.reset(); }
    // Keeps the board's current mode: a board already in Chess960 mode is set with its own
    // castling files, otherwise in standard mode. The core reports success as 0.
    bool setPosition(const CHSBRD& p) override {
        return (pos_.chess960() ? pos_.setPosition(p, pos_.castlingFiles())
                                : pos_.setPosition(p)) == 0;
    }
    bool setPosition960(const CHSBRD& p, const chess::CastlingFiles& files) override {
        return pos_.setPosition(p, files) == 0;
    }
    bool chess960() const override { return pos_.chess960(); }
    chess::CastlingFiles castlingFiles() const override { return pos_.castlingFiles(); }
    // The ply number from getPosition is advanced by the moves made, so 10 with 3 moves made gives
    // 13; the sum is cut to 16 bits.
    CHSBRD current() const override {
        CHSBRD p{};
        pos_.getPosition(p);
        p.ply_no = static_cast<std::uint16_t>(p.ply_no + pos_.movesMade());
        return p;
    }
    CHSBRD start() const override { return pos_.startSnapshot(); }
    PositionKeys keys() const override { return {pos_.key32(), pos_.key16()}; }
    PositionKeys startKeys() const override { return pos_.startKeys(); }
    int sideToMove() const override { return pos_.sideToMove(); }
    int legalMoveCount() override { return pos_.legalMoves().count; }
    bool hasLegalMoves() override { return pos_.hasLegalMoves(); }
    // Walks the core's linked list from first through next, marking each copied move's
    // disambiguation against the whole list before collecting it.
    std::vector<EVAR> legalMoves() override {
        const chess::MoveList& list = pos_.legalMoves();
        std::vector<EVAR> out;
        out.reserve(static_cast<std::size_t>(list.count));
        for (const chess::MoveNode* n = list.first; n; n = n->next) {
            EVAR m = n->move;
            chess::markDisambiguation(list, m);
            out.push_back(m);
        }
        return out;
    }
    int matchMove(std::string_view text, EVAR& out) override {
        return chess::matchMoveText(pos_, text, out);
    }
    // The move's code is the count of legal moves ordered before it, cut to 8 bits.
    std::uint8_t codeOf(const EVAR& m) override {
        return static_cast<std::uint8_t>(pos_.legalMovesBefore(m));
    }
    // The same count; played reports whether the move was then made on the board.
    std::uint8_t codeOfThenPlay(const EVAR& m, bool& played) override {
        return static_cast<std::uint8_t>(pos_.legalMovesBeforeThenPlay(m, played));
    }
    bool play(const EVAR& m) override { return pos_.makeMatchingMove(m) == 0; }
    void undo() override { pos_.undoMove(); }
    bool inCheck() override { return pos_.inCheck(pos_.sideToMove()); }

    // In Chess960 mode the FEN is written with the board's castling files.
    std::string fen(const CHSBRD& p) const override {
        return pos_.chess960() ? chess::writeFen960(p, pos_.castlingFiles()) : chess::writeFen(p);
    }
    // Castling files read from Chess960 text go into a local that is dropped, so only out is
    // filled; the mode used is the board's, not the text's.
    bool readFen(std::string_view text, CHSBRD& out) const override {
        chess::CastlingFiles files;
        return (pos_.chess960() ? chess::readFen960(text, out, files)
                                : chess::readFen(text, out)) == 0;
    }
    PositionKeys keysOf(const CHSBRD& p) const override { return chess::keysOf(p); }
    std::string san(const EVAR& m) const override { return chess::moveToSan(m); }

  private:
    chess::ChessPosition pos_;
};

}  // namespace

std::unique_ptr<Board> makeChessBoard() {
    return std::make_unique<ChessBoard>();
}

}  // namespace zw
