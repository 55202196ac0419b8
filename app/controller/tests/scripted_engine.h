/*
 * Stands in for an engine that the controller drives through the engine interface, with no
 * separate process. Each recorded override appends its name and arguments to `calls`. The board
 * `pos_` changes only through DoMove, NewGame, put_Position and MoveBack. Scripted answers come
 * from the queues, each used once in order, with a built-in default when a queue is empty. Start
 * must run before StartComputerMove or tellMessage, because both use `site` without checking it.
 */
#pragma once
// An in-process engine that records every call and answers as the test says:
// for what a real engine cannot be made to do on cue (refusals, draw statuses,
// clocks, resignations).
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/com_object.h"
#include "zw/engine/engine_interfaces.h"

namespace zw::test {

class ScriptedEngine : public ComObject<IChessEngine, IChessEngineFeatures> {
  public:
    std::vector<std::string> calls;
    // Each DoMove takes one entry; any answer other than S_OK is returned before the move is
    // played, so the board stays as it was.
    std::deque<Status> doMoveAnswers;      // next DoMove results (default S_OK)
    // An entry is taken only when DoMove plays the move and gets a non-null result.
    std::deque<std::uint16_t> moveStatus;  // next MOVES::iStatus values (default 0)
    bool answerSearch = true;              // StartComputerMove reports a move at once
    // For example, 2 gives two immediate answers; the third call sets thinking_ and reports
    // nothing.
    int answersLeft = -1;                  // then it thinks for ever; -1: no limit
    std::deque<MAINVAR> searchAnswers;     // scripted final lines; else the first legal move
    std::int16_t score = 0;                // of the automatic answer
    // Returned unchanged by get_CLOCKS; put_CLOCKS only records its values.
    CLOCKS clocks{CLOCKS_BOTH_VALID, {0, 0}, 60000, 60000};
    std::vector<std::uint8_t> lastParameters;
    std::map<std::string, std::string> features;
    IChessEngineSite* site = nullptr;

    ScriptedEngine() { pos_.reset(); }

    // rfind(prefix, 0) == 0 tests for a prefix, so "DoMove" matches "DoMove e4".
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    CHSBRD board() const {
        CHSBRD b{};
        pos_.getPosition(b);
        return b;
    }
    // Needs Start first, since site is dereferenced unchecked.
    void tellMessage(int id, int p1, int p2, const char* text) {
        site->OutputMsg(id, p1, p2, text);
    }

    // Holds a reference on the site until Stop releases it and clears the pointer.
    Status Start(IChessEngineSite* s) override {
        calls.push_back("Start");
        site = s;
        site->addRef();
        return S_OK;
    }
    Status Stop() override {
        calls.push_back("Stop");
        if (site) site->release();
        site = nullptr;
        return S_OK;
    }
    // The call is recorded even when it fails, and a scripted failure is used up even for a legal
    // move. Otherwise the text must match exactly one move (matchMoveText returns 1) and be
    // played, or the answer is E_INVALIDARG.
    Status DoMove(const char* move, MOVES* result) override {
        calls.push_back(std::string("DoMove ") + move);
        Status s = S_OK;
        if (!doMoveAnswers.empty()) {
            s = doMoveAnswers.front();
            doMoveAnswers.pop_front();
        }
        if (s != S_OK) return s;
        EVAR m{};
        if (chess::matchMoveText(pos_, move, m) != 1 || pos_.makeMatchingMove(m) != 0)
            return E_INVALIDARG;
        if (result) {
            *result = MOVES{};
            if (!moveStatus.empty()) {
                result->iStatus = moveStatus.front();
                moveStatus.pop_front();
            }
        }
        return S_OK;
    }
    Status NewGame() override {
        calls.push_back("NewGame");
        pos_.reset();
        return S_OK;
    }
    Status put_Position(const CHSBRD* p) override {
        calls.push_back("put_Position");
        return pos_.setPosition(*p) == 0 ? S_OK : E_INVALIDARG;
    }
    Status get_Position(CHSBRD* p) override {
        pos_.getPosition(*p);
        return S_OK;
    }
    // Clears thinking_, so IsThinking then answers S_FALSE.
    Status StopComputing(std::int8_t) override {
        calls.push_back("StopComputing");
        thinking_ = false;
        return S_OK;
    }
    Status MoveNow() override {
        calls.push_back("MoveNow");
        return S_OK;
    }
    // Undoes n moves on the board; zero or a negative n undoes none.
    Status MoveBack(std::int16_t n) override {
        calls.push_back("MoveBack " + std::to_string(n));
        for (int i = 0; i < n; ++i) pos_.undoMove();
        return S_OK;
    }
    Status StopGame() override { return S_OK; }
    Status StartGame() override { return S_OK; }
    // Copies len bytes from par into lastParameters.
    Status SetParameters(const std::uint8_t* par, std::int16_t len) override {
        lastParameters.assign(par, par + len);
        calls.push_back("SetParameters " + std::to_string(len));
        return S_OK;
    }
    Status DoComputerMove(std::int32_t, MAINVAR*) override { return E_NOTIMPL; }
    Status put_EventMask(std::int32_t) override { return S_OK; }
    Status get_EventMask(std::int32_t* m) override {
        *m = EVENT_MASK_HOST;
        return S_OK;
    }
    Status put_LEVEL(const LEVEL*) override { return S_OK; }
    Status get_LEVEL(LEVEL* l) override {
        *l = LEVEL{};
        return S_OK;
    }
    Status put_CLOCKS(const CLOCKS* c) override {
        calls.push_back("put_CLOCKS " + std::to_string(c->Command) + " " +
                        std::to_string(c->wtime) + " " + std::to_string(c->btime));
        return S_OK;
    }
    Status get_CLOCKS(CLOCKS* c) override {
        *c = clocks;
        return S_OK;
    }
    Status GetBookMoves(W_BOOKMOVES*) override { return S_FALSE; }
    Status SelectBook(const char*) override { return S_OK; }
    Status GetInfo(W_INFO*) override { return E_NOTIMPL; }
    Status put_BookPositionText(const char*) override { return S_OK; }
    Status get_BookPositionText(std::string*) override { return S_FALSE; }
    Status get_PlayColor(std::int8_t* c) override {
        *c = static_cast<std::int8_t>(pos_.sideToMove());
        return S_OK;
    }
    // With no answers left or answerSearch off, it only marks itself thinking until StopComputing.
    // Otherwise it reports one line through the site before returning: the next scripted line, or
    // the first legal move with `score` and depth 5. With no legal move, vlen stays 0. The
    // reported move is not played on the board.
    Status StartComputerMove(std::int32_t) override {
        calls.push_back("StartComputerMove");
        if (answersLeft == 0 || !answerSearch) {
            thinking_ = true;
            return S_OK;
        }
        if (answersLeft > 0) --answersLeft;
        MAINVAR line{};
        if (!searchAnswers.empty()) {
            line = searchAnswers.front();
            searchAnswers.pop_front();
        } else {
            auto& list = pos_.legalMoves();
            line.iCommand = MAINVAR_MOVE;
            line.score = score;
            line.depth = 5;
            if (list.first) {
                line.vlen = 1;
                line.bstvar[0] = list.first->move;
            }
        }
        site->OutputMainVar(&line);
        return S_OK;
    }
    Status IsCptrmv() override { return S_FALSE; }
    Status IsThinking() override { return thinking_ ? S_OK : S_FALSE; }
    Status IsPondering() override { return S_FALSE; }
    Status GetProgress(B_STATS*, std::int16_t*) override { return E_NOTIMPL; }
    Status CreateBook(const char*, const char*) override { return E_NOTIMPL; }
    Status AddBookMoves(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t) override {
        return E_NOTIMPL;
    }
    Status DelBookMoves(std::uint32_t, std::int32_t) override { return E_NOTIMPL; }
    Status VerifyDrawOffer() override { return S_FALSE; }
    Status StartPondering(std::int32_t analyse) override {
        calls.push_back("StartPondering " + std::to_string(analyse));
        return S_OK;
    }
    Status IsNextBestAvailable() override { return S_FALSE; }
    Status DoNextBestMove(EVAR*) override { return E_NOTIMPL; }
    Status GetHint(EVAR*) override { return E_NOTIMPL; }

    // An unknown name answers S_FALSE and leaves *value untouched.
    Status get_Feature(const char* name, std::string* value) override {
        auto it = features.find(name);
        if (it == features.end()) return S_FALSE;
        *value = it->second;
        return S_OK;
    }
    Status put_Feature(const char* name, const char* value) override {
        features[name] = value;
        calls.push_back(std::string("put_Feature ") + name + "=" + value);
        return S_OK;
    }

    // Public, so a test can set or read it directly alongside IsThinking.
    bool thinking_ = false;

  private:
    // The board behind DoMove legality, get_Position, get_PlayColor and the automatic answer in
    // StartComputerMove.
    chess::ChessPosition pos_;
};

}  // namespace zw::test
