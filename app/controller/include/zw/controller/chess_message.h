#pragma once
// The message window's model: what it says and how it closes. The frame shows
// it; opening a new one replaces the one that is open.
#include <cstdint>
#include <string>

namespace zw {

struct ChessMessage {
    int type = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::string text;     // final text, plain (never rich text)
    int autoCloseMs = 0;  // 0: stays until closed
    bool okButton = true;
};

// Builds the message for a type (engine message id or controller type) with its
// parameters; outside text is inserted as data, never used as a format.
ChessMessage makeChessMessage(int type, std::int32_t p1, std::int32_t p2, const std::string& text);

}  // namespace zw
