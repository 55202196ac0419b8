/*
 * These fakes stand in for the session's console host and game link. Every byte the session sends
 * is appended to RecordingHost::sent and drained by take(), shown text keeps its channel, and
 * RecordingLink stores each game callback so tests can count and inspect them. ManualClock hands
 * out a lambda reading its own now, and board12 builds style 12 lines from the few fields a test
 * varies.
 */
#pragma once
// A console host and a game link that record what the session does, and a clock
// the test steps by hand.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zw/ics/session.h"

namespace zw::ics::testing {

struct RecordingHost : ConsoleHost {
    std::string sent;
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::pair<std::string, std::string>> traces;
    std::vector<std::string> challenges;
    void send(const std::string& b) override { sent += b; }
    void show(int ch, const std::string& t) override { shown.emplace_back(ch, t); }
    void challenge(const std::string& name, const std::string&) override {
        challenges.push_back(name);
    }
    void trace(const std::string& e, const std::string& t) override { traces.emplace_back(e, t); }
    // Returns all output since the previous take and empties the buffer, so each expectation sees
    // only what the last step sent.
    std::string take() { return std::exchange(sent, {}); }
    // Channel of the first shown text that contains fragment, or -1 when none does.
    int channelOf(const std::string& fragment) const {
        for (const auto& [ch, t] : shown)
            if (t.find(fragment) != std::string::npos) return ch;
        return -1;
    }
};

struct RecordingLink : GameLink {
    std::vector<GameStart> starts;
    std::vector<std::pair<std::string, std::string>> moves;  // move, fen after
    std::vector<std::pair<int, std::string>> ends;
    std::vector<std::string> listMoves;
    std::int64_t whiteMs = -1, blackMs = -1;
    int draws = 0, saves = 0;
    std::string endListFen;
    void startGame(const GameStart& g) override { starts.push_back(g); }
    void serverMove(const std::string& m, const std::string&, const std::string& after) override {
        moves.emplace_back(m, after);
    }
    void setClocks(std::int64_t w, std::int64_t b) override { whiteMs = w, blackMs = b; }
    void drawOffered() override { ++draws; }
    void endGame(int r, const std::string& why) override { ends.emplace_back(r, why); }
    // Always returns true; the move is only recorded.
    bool moveListMove(const std::string& m) override {
        listMoves.push_back(m);
        return true;
    }
    void endMoveList(const std::string& fen) override { endListFen = fen; }
    void saveGame() override { ++saves; }
    // This name shows up in the interface and kibitz strings that the session tests expect.
    std::string engineName() const override { return "Fairy-Max"; }
};

struct ManualClock {
    std::int64_t now = 1000;
    auto fn() {
        // The lambda captures this, so the clock must outlive any session given it. Tests move
        // time by changing now directly.
        return [this] { return now; };
    }
};

// A style 12 line; fields that matter to a test are parameters.
inline std::string board12(const std::string& rows, char side, int game, const std::string& white,
                           const std::string& black, int relation, int wsec, int bsec, int moveNo,
                           const std::string& verbose, const std::string& shortMove, int dp = -1) {
    // The fields between side and game, and between relation and the clocks, are fixed text. dp
    // defaults to -1. The trailing newline lets Session::receive treat the board as a complete
    // line.
    return "<12> " + rows + " " + side + " " + std::to_string(dp) + " 1 1 1 1 0 " +
           std::to_string(game) + " " + white + " " + black + " " + std::to_string(relation) +
           " 5 0 39 39 " + std::to_string(wsec) + " " + std::to_string(bsec) + " " +
           std::to_string(moveNo) + " " + verbose + " (0:00) " + shortMove + " 0 0 0\n";
}

// Board rows in style 12 order, rank 8 first, with '-' for an empty square.
inline const std::string kStartRows =
    "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR";
inline const std::string kAfterE4Rows =
    "rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR";
inline const std::string kAfterE4E5Rows =
    "rnbqkbnr pppp-ppp -------- ----p--- ----P--- -------- PPPP-PPP RNBQKBNR";

}  // namespace zw::ics::testing
