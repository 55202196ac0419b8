#pragma once
// The game object as the controller creates and stores it.
#include <string>

#include "zw/partitur/ipartitur.h"

namespace zw {

// A new game object: the registered class when there is one, else this
// process's own.
ComPtr<IPartitur4> createGame();
// The whole binary record of a game, as its stream persistence writes it.
Status saveGameRecord(IPartitur4* game, std::string* out);
// Reads a record into `game`; a failure leaves nothing half-read in the caller's hands
// only when the caller reads into a fresh game, as loadLastGame does.
Status loadGameRecord(IPartitur4* game, const std::string& bytes);
// Whether the game is Chess960: its castling is the king taking its own rook.
bool isChess960Game(IPartitur4* game);
// The game text up to the current position as the books are asked with it: a
// Chess960 game names its variant even when its tags do not, since its board can
// look like a normal one.
std::string bookGameText(IPartitur4* game);

}  // namespace zw
