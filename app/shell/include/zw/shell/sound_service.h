#pragma once
// Event sounds and played moves, by the "Sound" and "Speech" options, into the
// sound queue.
#include <filesystem>
#include <string>

#include "zw/settings/config.h"
#include "zw/shell/sound_queue.h"
#include "zw/shell/sounds.h"

namespace zw::shell {

class SoundService {
  public:
    SoundService(SoundQueue& queue, const CConfigGeneral& general, std::filesystem::path soundDir,
                 std::string voice, int soundMode)
        : queue_(queue),
          general_(general),
          soundDir_(std::move(soundDir)),
          voice_(std::move(voice)),
          soundMode_(soundMode) {}

    // Numbers outside 0..14 and everything while "Sound" is off play nothing.
    void playEvent(int number);
    // Spoken with "Speech" on and a sound mode other than 0, else the check, mate
    // or move sound.
    void playMove(const SpokenMove& move, MoveSoundKind kind);

    const std::string& voice() const { return voice_; }
    void setVoice(std::string voice) { voice_ = std::move(voice); }

  private:
    bool soundOn() const { return general_.byte(CConfigGeneral::Sound) != 0; }

    SoundQueue& queue_;
    const CConfigGeneral& general_;
    std::filesystem::path soundDir_;
    std::string voice_;
    int soundMode_;
};

}  // namespace zw::shell
