#pragma once
// Which sound files an event or a played move stands for. Names are relative to
// the sound folder; voice files to <sound folder>/<voice>/.
#include <string>
#include <string_view>
#include <vector>

namespace zw::shell {

inline constexpr int EVENT_SOUND_COUNT = 15;

// The file of event sound 0..14; empty for any other number.
std::string eventSoundFile(int number);

enum class MoveSoundKind { Plain, Check, Mate };
inline constexpr int SOUND_CHECK = 1;
inline constexpr int SOUND_CHECKMATE = 2;
inline constexpr int SOUND_TURN = 6;

struct SpokenMove {
    enum Castling { None, KingSide, QueenSide } castling = None;
    // "NBRQK" letters as the text writes them; a pawn move starts with its file.
    std::string text;
    std::string pieceLetters = "NBRQK";
};

// The voice files, in order: the moving piece, then the text character by
// character. A promotion names its piece ("e8=Q" ends with "Queen.wav").
std::vector<std::string> speechFiles(const SpokenMove& move);

}  // namespace zw::shell
