/*
 * Loads one chess engine as a component and receives its reports. load creates the engine either
 * as the built-in adapter object (null class id) or by class id, initialises it, gives it the
 * profile directory, profile key and host id, then starts it with an EngineSite as its callback
 * target. EngineSite passes main lines and messages on as EngineEvents to the player's sink and
 * drops every other report. It accepts callbacks only on the apartment thread that loaded the
 * engine and only while the site is live. unload marks the site dead before stopping the engine,
 * so reports that arrive during or after Stop go nowhere.
 */
#include "zw/tnx/engine_player.h"

#include "zw/apartment_provider.h"
#include "zw/component.h"
#include "zw/engine/engine_parameters.h"
#include "zw/persist_stream.h"
#include "zw/relayon/chess_engine.h"

namespace zw::tnx {

namespace {
// Given to engines that support features, as their "guiguid".
constexpr const char* kHostGuid = "{40E9550F-686F-4BC6-9DEB-3F7C27CD2146}";
constexpr const char* kSupport = "zugwerk-support@velmora.invalid";
}  // namespace

// The engine's callback object: it implements the site and host interfaces and names the apartment
// that callbacks must use.
class EngineSite final : public ComObject<IChessEngineSite, IChessEngineHost, IApartmentProvider> {
  public:
    // Servers loaded from their own library deliver callbacks through this.
    std::shared_ptr<IApartment> hostApartment() override { return owner; }
    // Receives each forwarded report; load sets it to a lambda that notes the engine's name and
    // then calls the player's own sink.
    EnginePlayer::Sink sink;
    EnginePlayer::Warn warn;
    // The apartment of the thread that ran load; callbacks from any other thread are dropped.
    std::shared_ptr<IApartment> owner;
    // Cleared by unload or a failed Start so that reports arriving after that are ignored.
    bool live = true;

    // Moves, clocks, progress and book messages are not used by the match and are acknowledged
    // without effect.
    Status OutputMove(const W_BOARD*) override { return S_OK; }
    Status OutputNextMove(std::int16_t, std::int16_t, EVAR) override { return S_OK; }
    Status OutputClocks(const CLOCKS*) override { return S_OK; }
    Status OutputProgress(const B_STATS*, std::int16_t) override { return S_OK; }
    Status OutputMsgBook(const char*) override { return S_OK; }
    // The line is copied into the event, so the engine's buffer need not outlive the call.
    Status OutputMainVar(const MAINVAR* line) override {
        if (!onOwner("OutputMainVair") || !line || !live) return S_OK;
        EngineEvent e;
        e.kind = EngineEvent::Line;
        e.line = *line;
        e.at = std::chrono::steady_clock::now();
        sink(e);
        return S_OK;
    }
    Status OutputMsg(std::int32_t id, std::int32_t p1, std::int32_t p2, const char* text) override {
        if (!onOwner("OutputMsg") || !live) return S_OK;
        EngineEvent e;
        e.kind = EngineEvent::Message;
        e.id = id;
        e.p1 = p1;
        e.p2 = p2;
        // A null text becomes an empty string so that later text searches never read null.
        e.text = text ? text : "";
        e.at = std::chrono::steady_clock::now();
        sink(e);
        return S_OK;
    }
    // Nobody is there to edit a profile during a match.
    Status AskYesNo(const char*, const char*) override { return S_FALSE; }
    // Console output from the engine is accepted and discarded.
    Status EngineConsole(const char*) override { return S_OK; }

  private:
    // True when no owner apartment is set or the call is on the owner's thread; otherwise it
    // warns, if a warn callback exists, and the report is dropped.
    bool onOwner(const char* what) {
        if (!owner || owner->isOwnerThread()) return true;
        if (warn)
            warn(std::string("Thread error in ") + what + ": please inform support (" + kSupport +
                 ")");
        return false;
    }
};

EnginePlayer::EnginePlayer(int index, Sink sink, Warn warn)
    : index_(index), sink_(std::move(sink)), warn_(std::move(warn)) {}

// Stops and releases the engine so that no callback reaches a destroyed player.
EnginePlayer::~EnginePlayer() {
    unload();
}

std::string EnginePlayer::load(const EngineEntry& entry, const std::string& profileDir) {
    // Any engine already loaded is stopped first; crashed is reset because the new engine starts
    // clean.
    unload();
    crashed = false;
    ComPtr<IChessEngine2> engine;
    // A null class id means the built-in adapter; its raw pointer is kept to read its profile
    // after Start.
    if (entry.classId.isNull()) {
        auto adapter = makeObject<relayon::CChessEngine>();
        engine = ComPtr<IChessEngine2>(static_cast<IChessEngine2*>(adapter.get()));
        adapterObject_ = adapter.get();
    } else if (failed(createInstance(entry.classId, IChessEngine2::IID, engine.putVoid())) ||
               !engine) {
        return "Error creating engine " + entry.classId.toString();
    }
    // Interfaces the engine lacks are skipped, and only a refused profile key stops the load.
    if (auto persist = engine.as<IPersistStreamInit>()) persist->InitNew();
    if (auto ext = engine.as<IChessExtProp2>()) {
        if (!profileDir.empty()) ext->put_EngineProfileDir(profileDir.c_str());
        if (!entry.profileKey.empty() &&
            failed(ext->put_EngineProfileKey(entry.profileKey.c_str())))
            return "no engine profile \"" + entry.profileKey + "\"";
    }
    if (auto features = engine.as<IChessEngineFeatures>())
        features->put_Feature("guiguid", kHostGuid);
    site_ = makeObject<EngineSite>();
    // Captures this, so the site must not outlive the player; unload and the destructor release
    // it.
    site_->sink = [this](const EngineEvent& e) {
        if (e.kind == EngineEvent::Message && e.id == MSG_ENGINE_NAME) reportedName = e.text;
        sink_(e);
    };
    site_->warn = warn_;
    // The thread calling load becomes the only one whose callbacks are accepted.
    site_->owner = currentApartment();
    const Status s = engine->Start(site_.get());
    // On failure the site is marked dead before it is released and engine_ stays empty, so the
    // player counts as unloaded.
    if (failed(s)) {
        site_->live = false;
        site_.reset();
        char buf[64];
        // The status is printed in hexadecimal, e.g. a status of 0x80004005 reads "Error loading
        // engine= 80004005".
        std::snprintf(buf, sizeof buf, "Error loading engine= %x", static_cast<unsigned>(s));
        return buf;
    }
    engine->put_EventMask(EVENT_MASK_HOST);
    // Only the adapter has a profile, so engines created by class id keep the previous winboard
    // value.
    if (adapterObject_) winboard = adapterObject_->profile().protocol != 16;
    // Stored only after a successful Start, so a failed load leaves no engine behind.
    engine_ = engine;
    return {};
}

void EnginePlayer::unload() {
    // The site goes dead before Stop, so reports sent while the engine shuts down are not passed
    // on.
    if (site_) site_->live = false;
    if (engine_) engine_->Stop();
    engine_.reset();
    site_.reset();
    adapterObject_ = nullptr;
}

}  // namespace zw::tnx
