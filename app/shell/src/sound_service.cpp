/*
 * Queues sound files for game events and moves when sound is on. With speech set in the general
 * config and a nonzero sound mode, a move is spoken from the voice folder. Otherwise a mate, check
 * or turn sound plays.
 */
#include "zw/shell/sound_service.h"

namespace zw::shell {

void SoundService::playEvent(int number) {
    const std::string file = eventSoundFile(number);
    if (file.empty() || !soundOn()) return;
    queue_.enqueue((soundDir_ / file).string());
}

void SoundService::playMove(const SpokenMove& move, MoveSoundKind kind) {
    if (!soundOn()) return;
    if (general_.byte(CConfigGeneral::Speech) != 0 && soundMode_ != 0) {
        for (const std::string& file : speechFiles(move))
            queue_.enqueue((soundDir_ / voice_ / file).string());
        return;
    }
    playEvent(kind == MoveSoundKind::Mate    ? SOUND_CHECKMATE
              : kind == MoveSoundKind::Check ? SOUND_CHECK
                                             : SOUND_TURN);
}

}  // namespace zw::shell
