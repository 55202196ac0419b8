#include "zw/shell/sounds.h"

#include <array>

namespace zw::shell {
namespace {

constexpr std::array<const char*, EVENT_SOUND_COUNT> kEventSounds = {
    "Attntion.wav", "CHECK.WAV",  "CHECKMATE.WAV", "DRAW.WAV",      "WELCOMNL.WAV",
    "PING.WAV",     "TURN.WAV",   "QUIT.WAV",      "GAMESTART.WAV", "GAMESTOP.WAV",
    "SHOUT.WAV",    "SSHOUT.WAV", "TELL.WAV",      "KIBITZ.WAV",    "CHALLENGE.WAV"};

constexpr std::array<const char*, 5> kPieceFiles = {"Knight.wav", "Bishop.wav", "Rook.wav",
                                                    "Queen.wav", "King.wav"};

// The piece file for a letter of `letters` (N B R Q K order); empty otherwise.
std::string pieceFile(char c, std::string_view letters) {
    for (std::size_t i = 0; i < letters.size() && i < kPieceFiles.size(); ++i)
        if (letters[i] == c) return kPieceFiles[i];
    return {};
}

}  // namespace

std::string eventSoundFile(int number) {
    if (number < 0 || number >= EVENT_SOUND_COUNT) return {};
    return kEventSounds[static_cast<std::size_t>(number)];
}

std::vector<std::string> speechFiles(const SpokenMove& move) {
    if (move.castling == SpokenMove::KingSide) return {"cks.wav"};
    if (move.castling == SpokenMove::QueenSide) return {"cqs.wav"};
    std::vector<std::string> out;
    std::string_view text = move.text;
    // The piece is named once, from the leading letter; a pawn has none.
    if (!text.empty()) {
        std::string piece = pieceFile(text.front(), move.pieceLetters);
        if (!piece.empty()) {
            out.push_back(piece);
            text.remove_prefix(1);
        }
    }
    for (char c : text) {
        if ((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8')) {
            out.push_back(std::string(1, c) + ".wav");
        } else if (c == 'x') {
            out.push_back("Takes.wav");
        } else if (c == '-') {
            out.push_back("To.wav");
        } else if (c == '+') {
            out.push_back("Checknl.wav");
        } else if (c == '#') {
            out.push_back("Matenl.wav");
        } else {
            // A piece letter after the first is a promotion ("e8=Q", "e7e8Q").
            std::string piece = pieceFile(c, move.pieceLetters);
            if (!piece.empty()) out.push_back(piece);
        }
    }
    return out;
}

}  // namespace zw::shell
