/*
 * Lets each test drive a real adapter object the way a host does. SetUp makes a fresh temporary
 * folder and a RecordingSite bound to the test thread's apartment. A test then writes a profile
 * section with writeProfile, creates and starts the engine with start, and afterwards plays moves
 * (doMove, computeMove) while pumping that apartment until the site has recorded the callbacks it
 * waits for. game_ mirrors every move played through doMove, so the test can check the engine's
 * answers against its own copy of the game. TearDown stops the engine and deletes the folder.
 */
#pragma once
// Engine objects driven as a host drives them: a recording site, the test thread's
// apartment, and a private profile folder per test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zw/apartment.h"
#include "zw/apartment_provider.h"
#include "zw/chess/notation.h"
#include "zw/com_object.h"
#include "zw/engine/engine_parameters.h"
#include "zw/profile_file.h"
#include "zw/relayon/chess_engine.h"
#include "zw/relayon/engine_host.h"
#include "zw/relayon/game_copy.h"

namespace zw::relayon::test {

// Serves as the adapter's site, host and apartment provider in one object. Its callbacks append to
// public vectors that tests read and clear directly, and check() counts whether each call came on
// the owner's thread.
class RecordingSite : public ComObject<IChessEngineSite, IChessEngineHost, IApartmentProvider> {
  public:
    std::vector<MAINVAR> moves;     // iCommand 4
    std::vector<MAINVAR> thinking;  // iCommand 1 and 2
    std::vector<std::pair<int, std::string>> messages;
    std::vector<std::tuple<int, int, EVAR>> nextMoves;
    std::vector<std::string> console;
    int questions = 0;
    bool answerYes = false;
    bool onOwnerThread = true;  // every callback came on the host's thread

    // Runs at the start of every site call (a host that reacts inside a callback).
    std::function<void()> onCallback;
    bool provideApartment = true;  // answer the adapter's question for the apartment

    Status OutputMove(const W_BOARD*) override { return S_OK; }
    Status OutputNextMove(std::int16_t depth, std::int16_t left, EVAR m) override {
        check();
        nextMoves.emplace_back(depth, left, m);
        return S_OK;
    }
    Status OutputClocks(const CLOCKS*) override { return S_OK; }
    Status OutputMainVar(const MAINVAR* line) override {
        check();
        (line->iCommand == MAINVAR_MOVE ? moves : thinking).push_back(*line);
        return S_OK;
    }
    Status OutputProgress(const B_STATS*, std::int16_t) override { return S_OK; }
    Status OutputMsgBook(const char*) override { return S_OK; }
    Status OutputMsg(std::int32_t id, std::int32_t, std::int32_t, const char* text) override {
        check();
        messages.emplace_back(id, text ? text : "");
        return S_OK;
    }
    std::string lastQuestion;
    Status AskYesNo(const char* text, const char*) override {
        ++questions;
        lastQuestion = text ? text : "";
        // S_FALSE means no. Each call is counted, so a test can assert that exactly one question
        // was asked.
        return answerYes ? S_OK : S_FALSE;
    }
    Status EngineConsole(const char* line) override {
        console.emplace_back(line);
        return S_OK;
    }
    bool hasMessage(int id) const {
        for (auto& m : messages)
            if (m.first == id) return true;
        return false;
    }
    std::string name() const {
        std::string n;
        for (auto& m : messages)
            if (m.first == MSG_ENGINE_NAME) n = m.second;
        return n;
    }

    std::shared_ptr<IApartment> hostApartment() override {
        // With provideApartment false, the adapter is told that the host has no apartment.
        return provideApartment ? owner : nullptr;
    }

    std::shared_ptr<IApartment> owner;
    std::atomic<int> callsOffOwner{0};
    std::atomic<int> callsOnOwner{0};

  private:
    void check() {
        // When owner is unset, every call counts as on the owner's thread. AskYesNo and
        // EngineConsole do not go through this check.
        if (owner && !owner->isOwnerThread()) {
            onOwnerThread = false;
            ++callsOffOwner;
        } else {
            ++callsOnOwner;
        }
        // The hook runs after the counting, on whatever thread made the call.
        if (onCallback) onCallback();
    }
};

struct EngineSpec {
    std::string label;
    std::string path;
    std::string args;
    int protocol;
    // Any negative value writes no EditMode key to the profile.
    int editMode = -1;  // -1: the engine says (feature setboard) or the default
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/relayon_test.XXXXXX";
        // mkdtemp replaces the X's in tmpl in place and returns that buffer; dir_ keeps its own
        // copy of the path.
        dir_ = mkdtemp(tmpl);
        site_ = makeObject<RecordingSite>();
        site_->owner = apartment_.handle();
    }
    void TearDown() override {
        // Stop runs while site_ and apartment_ are still alive. Members are destroyed in reverse
        // order of declaration, so engine_ would go before both of them anyway.
        if (engine_) engine_->Stop();
        engine_.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(dir_, ec);
    }

    // A relayon.ini section for `key`; extra keys as given.
    void writeProfile(const std::string& key, const EngineSpec& spec,
                      const std::map<std::string, std::string>& extra = {}) {
        ProfileFile ini(dir_ / "relayon.ini");
        ini.setString(key, "EnginePath",
                      spec.args.empty() ? spec.path : "\"" + spec.path + "\" " + spec.args);
        ini.setString(key, "Protocol", std::to_string(spec.protocol));
        if (spec.editMode >= 0) ini.setString(key, "EditMode", std::to_string(spec.editMode));
        for (auto& [k, v] : extra) ini.setString(key, k, v);
        ASSERT_EQ(ini.save(), S_OK);
    }

    // Creates, selects and starts the engine of `key`.
    Status start(const std::string& key, const EngineTimeouts* timeouts = nullptr) {
        engine_ = makeObject<CChessEngine>();
        engine_->InitNew();
        engine_->put_EngineProfileDir(dir_.c_str());
        engine_->put_EngineProfileKey(key.c_str());
        if (timeouts) engine_->setTimeouts(*timeouts);
        const Status s = engine_->Start(site_.get());
        // The event mask is set only after a successful start.
        if (s == S_OK) engine_->put_EventMask(EVENT_MASK_HOST);
        return s;
    }

    void setLevel(int mode, int depth1, int time1 = 0, int moves1 = 0, int time2 = 0,
                  int moves2 = 0) {
        LEVEL l{};
        l.mode = static_cast<std::uint16_t>(mode);
        l.depth1 = static_cast<std::int16_t>(depth1);
        l.time1 = static_cast<std::uint16_t>(time1);
        l.moves1 = static_cast<std::uint16_t>(moves1);
        l.time2 = static_cast<std::uint16_t>(time2);
        l.moves2 = static_cast<std::uint16_t>(moves2);
        ASSERT_EQ(engine_->put_LEVEL(&l), S_OK);
    }

    bool pumpUntil(const std::function<bool()>& done, int ms) {
        return apartment_.pumpUntil(done, std::chrono::milliseconds(ms));
    }
    void pump(int ms) { apartment_.pump(std::chrono::milliseconds(ms)); }

    // Starts the engine's move and waits for it; the move text, "" for an empty line.
    std::string computeMove(int ms = 20000) {
        const std::size_t before = site_->moves.size();
        EXPECT_EQ(engine_->StartComputerMove(0), S_OK);
        // "<timeout>" cannot be confused with a real move or with the empty answer below.
        if (!pumpUntil([&] { return site_->moves.size() > before; }, ms)) return "<timeout>";
        const MAINVAR& mv = site_->moves.back();
        // A zero-length line, such as a cancelled search, an illegal move or a game end, gives "".
        return mv.vlen ? coordinateText(mv.bstvar[0]) : "";
    }

    // Plays `text` in the engine's game and in the test's own copy.
    void doMove(const std::string& text) {
        MOVES r{};
        ASSERT_EQ(engine_->DoMove(text.c_str(), &r), S_OK) << text;
        // In this void helper a failed ASSERT returns from the helper only; the calling test keeps
        // running.
        ASSERT_TRUE(game_.play(text).has_value()) << text;
    }

    std::string sent() { return engine_->sentTraffic(); }
    // The last line sent that begins with `prefix`, without its newline.
    std::string lastLineWith(const std::string& prefix) {
        // The leading newline lets the prefix match on the first line too. With "setvar a
        // 1\nsetvar a 2\n" and prefix "setvar a", rfind finds the second line, at is moved past
        // the newline, and the result is "setvar a 2".
        const std::string s = "\n" + sent();
        auto at = s.rfind("\n" + prefix);
        if (at == std::string::npos) return "";
        ++at;
        // If the last line has no newline, find returns npos and substr takes the rest of the
        // text.
        return s.substr(at, s.find('\n', at) - at);
    }

    Apartment apartment_;
    std::filesystem::path dir_;
    ComPtr<RecordingSite> site_;
    ComPtr<CChessEngine> engine_;
    GameCopy game_;
};

inline bool engineInstalled(const std::string& path) {
    return std::filesystem::exists(path);
}

// GTEST_SKIP returns from the enclosing function, so use this macro directly in a test body.
#define REQUIRE_ENGINE(path) \
    if (!::zw::relayon::test::engineInstalled(path)) GTEST_SKIP() << path << " is not installed"

}  // namespace zw::relayon::test
