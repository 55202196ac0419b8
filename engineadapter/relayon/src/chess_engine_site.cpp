// The engine object's calls to its site: made on the host's apartment, outside the
// engine lock, with the depth of such calls counted on each thread.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chess_engine_internal.h"
#include "engine_channel.h"
#include "text_words.h"
#include "worker_loop.h"
#include "zw/apartment_provider.h"
#include "zw/ascii_text.h"
#include "zw/command_line.h"
#include "zw/component_server.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/chess_engine.h"
#include "zw/relayon/engine_host.h"

namespace zw::relayon {

void CChessEngine::callSite(const SiteCall& call) {
    ComPtr<IChessEngineSite> site;
    std::shared_ptr<IApartment> apartment;
    {
        Lock lock(mutex_);
        site = site_;
        apartment = hostApartment_;
    }
    if (!site) return;
    if (apartment && !apartment->isOwnerThread()) {
        const Status s = apartment->send([&] {
            CallbackScope scope;
            call(site.get());
        });
        if (failed(s)) std::fprintf(stderr, "relayon: the host's apartment refused a callback\n");
        return;
    }
    CallbackScope scope;
    call(site.get());
}

void CChessEngine::postToHost(Outbox&& out) {
    for (auto& call : out.calls) callSite(call);
    if (out.move) {
        int delay = 0;
        WorkerLoop* worker = nullptr;
        {
            Lock lock(mutex_);
            if (out.sleepBeforeMove) delay = profile_.inputMoveDelay;
            worker = worker_.get();  // null once stopped; a retired loop stays alive
        }
        sleepMs(delay);
        // Posted, so that the move reaches the host after every line already queued.
        std::shared_ptr<MAINVAR> mv(out.move.release());
        if (worker) {
            worker->post([this, mv] {
                callSite([mv](IChessEngineSite* s) { s->OutputMainVar(mv.get()); });
                --pendingMoves_;
            });
        } else {
            --pendingMoves_;
        }
    }
}

void CChessEngine::announceName(Outbox& out) {
    if (!(eventMask_ & EVENT_MSG)) return;
    std::string name = profile_.displayName();
    if (const auto* p = profile_.findVariable("Personality"))
        if (auto n = personalityDisplayName(name, p->value)) name = *n;
    out.calls.push_back(
        [name](IChessEngineSite* s) { s->OutputMsg(MSG_ENGINE_NAME, 0, 0, name.c_str()); });
}
}  // namespace zw::relayon
