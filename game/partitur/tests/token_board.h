/*
 * Implements Board over a vector of move numbers 0 to 3: play appends one, undo removes the last,
 * and current(), fen() and keysOf() all derive the position from that vector. current() stores
 * each move number plus one in the board bytes and the line length plus one in ply_no, which fen()
 * and keysOf() read back, so only the first 64 moves are represented. Every move is an EVAR whose
 * from byte is 0x10 plus the number, which matchMove, codeOf, play and san decode.
 */
#pragma once
// A stand-in board whose moves are the letters "a" to "d" in every position and
// whose position is the sequence of letters played. It lets the record's
// bookkeeping be checked without chess rules: positions differ exactly when the
// lines to them differ.
#include <string>
#include <vector>

#include "zw/partitur/board.h"

namespace zw::test {

class TokenBoard : public Board {
  public:
    static constexpr int kMoves = 4;

    std::unique_ptr<Board> clone() const override { return std::make_unique<TokenBoard>(*this); }
    void reset() override { line_.clear(); }
    // Loading an arbitrary position is always refused.
    bool setPosition(const CHSBRD&) override { return false; }
    CHSBRD current() const override {
        CHSBRD p{};
        for (std::size_t i = 0; i < line_.size() && i < 64; ++i)
            p.board[i] = static_cast<std::uint8_t>(line_[i] + 1);
        p.ply_no = static_cast<std::uint16_t>(1 + line_.size());
        p.color = static_cast<std::uint8_t>(line_.size() % 2);
        return p;
    }
    CHSBRD start() const override {
        CHSBRD p{};
        p.ply_no = 1;
        return p;
    }
    PositionKeys keys() const override { return keysOf(current()); }
    PositionKeys startKeys() const override { return keysOf(start()); }
    int sideToMove() const override { return static_cast<int>(line_.size() % 2); }
    int legalMoveCount() override { return kMoves; }
    std::vector<EVAR> legalMoves() override {
        std::vector<EVAR> v;
        for (int k = 0; k < kMoves; ++k) v.push_back(moveOf(k));
        return v;
    }
    // Returns -1 for text that is not one character, 0 for a single character outside a to d, and
    // 1 with the move set; "c" gives k 2 and from byte 0x12.
    int matchMove(std::string_view text, EVAR& out) override {
        if (text.size() != 1) return -1;
        int k = text[0] - 'a';
        if (k < 0 || k >= kMoves) return 0;
        out = moveOf(k);
        return 1;
    }
    std::uint8_t codeOf(const EVAR& m) override { return static_cast<std::uint8_t>(m.from - 0x10); }
    bool play(const EVAR& m) override {
        int k = (m.from & 0x77) - 0x10;
        if (k < 0 || k >= kMoves) return false;
        line_.push_back(k);
        return true;
    }
    void undo() override {
        if (!line_.empty()) line_.pop_back();
    }
    bool inCheck() override { return false; }
    std::string fen(const CHSBRD& p) const override {
        std::string s = "line:";
        for (int i = 0; i + 1 < p.ply_no && i < 64; ++i)
            s.push_back(static_cast<char>('a' + p.board[i] - 1));
        return s;
    }
    // Inverse of fen(): "line:ab" gives ply_no 3 and board bytes 1 and 2.
    bool readFen(std::string_view text, CHSBRD& out) const override {
        if (text.substr(0, 5) != "line:") return false;
        out = CHSBRD{};
        out.ply_no = static_cast<std::uint16_t>(text.size() - 5 + 1);
        for (std::size_t i = 5; i < text.size(); ++i)
            out.board[i - 5] = static_cast<std::uint8_t>(text[i] - 'a' + 1);
        return true;
    }
    PositionKeys keysOf(const CHSBRD& p) const override {
        std::uint32_t h = 2166136261u;
        // Each played byte is folded in with xor, then multiply. The second key has its low bit
        // forced to 1, so it is never zero.
        for (int i = 0; i + 1 < p.ply_no && i < 64; ++i) h = (h ^ p.board[i]) * 16777619u;
        return {h, static_cast<std::uint16_t>((h >> 16) | 1)};
    }
    std::string san(const EVAR& m) const override {
        return std::string(1, static_cast<char>('a' + m.from - 0x10));
    }

    static EVAR moveOf(int k) {
        return EVAR{static_cast<std::uint8_t>(0x10 + k), static_cast<std::uint8_t>(0x30 + k), 1, 0};
    }

  private:
    std::vector<int> line_;
};

}  // namespace zw::test
