#pragma once
// The game commands that are more than one call into the controller. Questions
// and messages go through Prompts so that the rules run without widgets.
#include "zw/shell/game_session.h"

namespace zw::shell {

class Prompts {
  public:
    virtual ~Prompts() = default;
    virtual bool confirm(int textId) = 0;  // Yes/No
    virtual void inform(int textId) = 0;
};

// Runs `id` when its enabling rule allows it: the computer move, draw offer and
// resignation here, every other command through GameSession::execute. S_FALSE
// when the rule refused or the user said no.
Status runGameCommand(GameSession& session, int id, Prompts& prompts);

}  // namespace zw::shell
