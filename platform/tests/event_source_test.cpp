/*
 * Tests the event source that passes one call on to each connected sink. Most tests use CSink,
 * whose behaviour hook can throw, fail, or connect and disconnect sinks while an event is being
 * fired. They check what fire returns (two failing sinks give 2, all-successful calls give 0),
 * that sinks after a failing one still get the event, which sinks a change made during an event
 * affects, and how disconnect checks the cookies that connect hands out. A dispatch variant
 * delivers the event by dispid to sinks whose methods are listed in a DispatchTable.
 */
#include "zw/event_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "test_object.h"

namespace zw {
namespace {

struct IMoveSink : IUnknown {
    static constexpr Iid IID = makeGuid("{6B1D0E52-3C44-4F7A-9E0B-2D5A7C1E9F01}");
    virtual Status onMove(std::int32_t move) = 0;

  protected:
    // The protected destructor stops code from deleting an object through an IMoveSink pointer.
    ~IMoveSink() = default;
};

// Records what it receives; `behaviour` may throw, fail or touch the source.
class CSink final : public testing::TestObject<CSink, IMoveSink> {
  public:
    // The move is recorded before behaviour runs, so a sink that throws still shows it was called;
    // with no behaviour set the call returns S_OK.
    Status onMove(std::int32_t move) override {
        received.push_back(move);
        return behaviour ? behaviour() : S_OK;
    }
    std::vector<std::int32_t> received;
    std::function<Status()> behaviour;
};

// Of four sinks, one throws and one returns E_FAIL, so fire reports 2; d, connected after both
// failing sinks, must still receive the 5.
TEST(EventSource, AFailingSinkDoesNotStopTheOthers) {
    EventSource<IMoveSink> source("moves");
    auto a = CSink::create(), thrower = CSink::create(), failer = CSink::create(),
         d = CSink::create();
    thrower->behaviour = []() -> Status { throw std::runtime_error("sink broke"); };
    failer->behaviour = [] { return E_FAIL; };
    // A valid sink gets a nonzero cookie; 0 is the value connect gives for a refused sink, as
    // CookiesAreChecked shows.
    for (auto& s : {a, thrower, failer, d}) EXPECT_NE(source.connect(s), 0u);

    EXPECT_EQ(source.fire("move", [](IMoveSink& s) { return s.onMove(5); }), 2u);
    for (auto& s : {a, thrower, failer, d}) EXPECT_EQ(s->received, std::vector<std::int32_t>{5});
}

TEST(EventSource, HandlersMayConnectAndDisconnect) {
    EventSource<IMoveSink> source;
    auto first = CSink::create(), second = CSink::create(), late = CSink::create();
    const Cookie c1 = source.connect(first);
    const Cookie c2 = source.connect(second);
    // The first sink disconnects itself and the second, and connects a newcomer.
    first->behaviour = [&] {
        EXPECT_EQ(source.disconnect(c1), S_OK);
        EXPECT_EQ(source.disconnect(c2), S_OK);
        source.connect(late);
        return S_OK;
    };
    // Only first is called, and it returns S_OK, so no failures are counted; second was
    // disconnected before its turn came.
    EXPECT_EQ(source.fire("move", [](IMoveSink& s) { return s.onMove(1); }), 0u);
    EXPECT_EQ(first->received.size(), 1u);
    EXPECT_TRUE(second->received.empty()) << "disconnected before its turn";
    EXPECT_TRUE(late->received.empty()) << "connected during the event";

    source.fire("move", [](IMoveSink& s) { return s.onMove(2); });
    EXPECT_EQ(late->received, std::vector<std::int32_t>{2});
    // A count of 1 means only the test's own pointer still holds first, so disconnect released the
    // source's reference.
    EXPECT_EQ(first->refs(), 1u) << "the source let go of the disconnected sink";
    EXPECT_EQ(source.sinkCount(), 1u);
}

TEST(EventSource, CookiesAreChecked) {
    EventSource<IMoveSink> source;
    // A null sink is refused with cookie 0.
    EXPECT_EQ(source.connect(nullptr), 0u);
    const Cookie c = source.connect(CSink::create());
    // A cookie never handed out and one already disconnected are both rejected with
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(source.disconnect(c + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(source.disconnect(c), S_OK);
    EXPECT_EQ(source.disconnect(c), CONNECT_E_NOCONNECTION);
}

// A dispatch sink: records calls of its one member, "OnMessage" (dispid 1).
class CDispatchSink final : public testing::TestObject<CDispatchSink, DispatchImpl<CDispatchSink>> {
  public:
    // The function-local static builds the table once. The lambda's parameters take the event's
    // two arguments, in order, as an int32 and a string.
    static const DispatchTable<CDispatchSink>& dispatchTable() {
        static const auto t = DispatchTable<CDispatchSink>().method(
            "OnMessage", [](CDispatchSink& s, std::int32_t code, std::string text) {
                s.log.push_back(std::to_string(code) + ":" + text);
            });
        return t;
    }
    std::vector<std::string> log;
};

TEST(EventSource, DispatchSinksGetTheEventByDispId) {
    DispatchEventSource source("notify");
    auto good = CDispatchSink::create(), other = CDispatchSink::create();
    source.connect(good);
    source.connect(other);
    // The two Variants become code 3 and text "check", so each sink logs "3:check"; both calls
    // succeed, so fire returns 0.
    EXPECT_EQ(source.fire(1, {Variant(3), Variant("check")}), 0u);
    EXPECT_EQ(good->log, std::vector<std::string>{"3:check"});
    EXPECT_EQ(other->log, std::vector<std::string>{"3:check"});
    // A sink that rejects the call counts as a failure, without stopping the rest.
    EXPECT_EQ(source.fire(9, {}), 2u);
}

}  // namespace
}  // namespace zw
