/*
 * Checks DispatchImpl driven by a DispatchTable. CGame declares its members by name; each gets the
 * next slot from 1 in order of declaration unless an explicit id is given. The tests cover
 * case-insensitive name lookup, and how invoke checks kinds, argument counts, conversions and
 * statuses. They also cover objects passed as arguments that are called back, and rejection of
 * tables that are declared wrongly.
 */
#include "zw/dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "test_object.h"

namespace zw {
namespace {

// The constructor is private, so instances come only from create(), which the friend declaration
// lets reach it.
class CGame final : public testing::TestObject<CGame, DispatchImpl<CGame>> {
  public:
    static const DispatchTable<CGame>& dispatchTable() {
        // Built once on first use and shared by every CGame. Annotation's getter and putter share
        // one slot, and explicit ids do not move the positional count.
        static const auto table =
            DispatchTable<CGame>()
                .property("Name", &CGame::name, &CGame::setName)  // slot 1
                .method("Add", &CGame::add)                       // slot 2
                .method("Fail", [](CGame&, std::int32_t code) { throw StatusError(code); })
                .raw(std::nullopt, "Navigate", InvokeKind::Method, 1, 1,
                     [](CGame& g, DispatchArgs args, Variant& result) {
                         // Answers the new index as its status, as some members do.
                         g.cursor = args[0].as<std::int32_t>();
                         result = Variant(g.cursor);
                         // A positive status is a success code, so invoke passes it through and
                         // still writes the result: Navigate(7) gives Status{7} and result 7.
                         return Status{g.cursor};
                     })
                .get("Annotation",
                     [](CGame& g, std::int16_t ix) { return g.notes.count(ix) ? g.notes[ix] : ""; })
                .put("Annotation",
                     [](CGame& g, std::int16_t ix, std::string text) { g.notes[ix] = text; })
                .method("Crash", [](CGame&) -> int { throw std::runtime_error("boom"); })
                .method("Describe", &CGame::describe)
                .method(100, "Clear", &CGame::clear)
                .get(101, "Count", [](const CGame& g) { return std::int32_t(g.notes.size()); });
        return table;
    }

    std::string name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // A left-out b counts as 1, so Add(5) gives 6, and Add("12", 30) gives 42 once the text
    // converts.
    std::int32_t add(std::int32_t a, std::optional<std::int32_t> b) { return a + b.value_or(1); }
    void clear() { notes.clear(); }
    // Calls back into another dispatch object it is handed.
    std::string describe(ComPtr<IDispatch> other) {
        if (!other) return "nothing";
        Variant v;
        // Lowercase "name" works because lookup ignores case. A failure comes back as the text
        // "failed", not as an error status.
        if (failed(invokeByName(*other, "name", InvokeKind::PropertyGet, {}, &v))) return "failed";
        return "other is " + v.as<std::string>();
    }

    std::string name_ = "start";
    std::int32_t cursor = -1;
    std::map<std::int16_t, std::string> notes;

  private:
    friend class testing::TestObject<CGame, DispatchImpl<CGame>>;
    CGame() = default;
};

TEST(Dispatch, NamesMapToPositionalAndExplicitIds) {
    auto game = CGame::create();
    // Navigate is 4 and Annotation is 5, for both get and put; the explicit 100 and 101 leave
    // later positions untouched.
    const std::pair<const char*, DispId> cases[] = {
        {"Name", 1},       {"NAME", 1},  {"add", 2},      {"Fail", 3},    {"Navigate", 4},
        {"annotation", 5}, {"Crash", 6}, {"Describe", 7}, {"Clear", 100}, {"count", 101},
    };
    for (const auto& [name, id] : cases) {
        DispId got = 0;
        EXPECT_EQ(game->getIdsOfNames(name, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
    }
    DispId got = 0;
    EXPECT_EQ(game->getIdsOfNames("Nope", &got), DISP_E_UNKNOWNNAME);
    // An unknown name also sets the id to DISPID_UNKNOWN.
    EXPECT_EQ(got, DISPID_UNKNOWN);
}

TEST(Dispatch, InvokeChecksKindsArgumentsAndTypes) {
    auto game = CGame::create();
    using K = InvokeKind;
    struct Case {
        const char* what;
        DispId id;
        K kind;
        std::vector<Variant> args;
        Status status;
        Variant result;
    };
    // Notes on the rows: 70000 does not fit the int16 index, so the row gives overflow. A thrown
    // StatusError becomes the call's status, while any other exception becomes DISP_E_EXCEPTION.
    // Method together with PropertyGet reads a property, as scripts do.
    const Case cases[] = {
        {"property get", 1, K::PropertyGet, {}, S_OK, Variant("start")},
        {"property put", 1, K::PropertyPut, {Variant("Kasparov")}, S_OK, Variant()},
        {"get sees put", 1, K::PropertyGet, {}, S_OK, Variant("Kasparov")},
        {"script-style read", 1, K::Method | K::PropertyGet, {}, S_OK, Variant("Kasparov")},
        {"put without value", 1, K::PropertyPut, {}, DISP_E_BADPARAMCOUNT, {}},
        {"method on property", 1, K::Method, {}, DISP_E_MEMBERNOTFOUND, {}},
        {"text converts", 2, K::Method, {Variant("12"), Variant(30)}, S_OK, Variant(42)},
        {"optional left out", 2, K::Method, {Variant(5)}, S_OK, Variant(6)},
        {"too few", 2, K::Method, {}, DISP_E_BADPARAMCOUNT, {}},
        {"too many", 2, K::Method, {Variant(1), Variant(2), Variant(3)}, DISP_E_BADPARAMCOUNT, {}},
        {"mismatch", 2, K::Method, {Variant("twelve")}, DISP_E_TYPEMISMATCH, {}},
        {"member status", 3, K::Method, {Variant(int(0x80040063u))}, makeInterfaceError(0x63), {}},
        {"success status", 4, K::Method, {Variant(7)}, Status{7}, Variant(7)},
        {"indexed put", 5, K::PropertyPut, {Variant(3), Variant("good move")}, S_OK, Variant()},
        {"indexed get", 5, K::PropertyGet, {Variant(3)}, S_OK, Variant("good move")},
        {"index overflow", 5, K::PropertyGet, {Variant(70000)}, DISP_E_OVERFLOW, {}},
        {"exception", 6, K::Method, {}, DISP_E_EXCEPTION, {}},
        {"explicit id", 101, K::PropertyGet, {}, S_OK, Variant(1)},
        {"void method", 100, K::Method, {}, S_OK, Variant()},
        {"after clear", 101, K::PropertyGet, {}, S_OK, Variant(0)},
        {"put on read-only", 101, K::PropertyPut, {Variant(1)}, DISP_E_MEMBERNOTFOUND, {}},
        {"unknown id", 55, K::Method, {}, DISP_E_MEMBERNOTFOUND, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker lets each failing case show that invoke left the result unchanged.
        Variant result("untouched");
        EXPECT_EQ(game->invoke(c.id, c.kind, c.args, &result), c.status);
        if (succeeded(c.status))
            EXPECT_EQ(result, c.result);
        else
            EXPECT_EQ(result, Variant("untouched"));
    }
    // A null result pointer is accepted.
    EXPECT_EQ(game->invoke(1, K::PropertyGet, {}, nullptr), S_OK) << "result is optional";
}

TEST(Dispatch, ObjectsTravelAsArguments) {
    auto a = CGame::create();
    auto b = CGame::create();
    b->setName("Tal");
    Variant result;
    // Variant(b) carries the object. An empty Variant becomes a null dispatch pointer, giving
    // "nothing", while text cannot become an object.
    EXPECT_EQ(invokeByName(*a, "describe", InvokeKind::Method, {Variant(b)}, &result), S_OK);
    EXPECT_EQ(result, Variant("other is Tal"));
    EXPECT_EQ(invokeByName(*a, "describe", InvokeKind::Method, {Variant()}, &result), S_OK);
    EXPECT_EQ(result, Variant("nothing"));
    EXPECT_EQ(invokeByName(*a, "describe", InvokeKind::Method, {Variant("Tal")}, &result),
              DISP_E_TYPEMISMATCH);
    // Only b's own reference is left, so the argument Variants released theirs.
    EXPECT_EQ(b->refs(), 1u) << "arguments must not keep references";
}

TEST(Dispatch, MisdeclaredTablesAreRejected) {
    struct C {};
    auto f = [](C&) {};
    // Names ignore case, so "A" and "a" collide. The same id twice, or one name on two ids, is
    // also refused; only a getter and putter that share both id and name are allowed.
    EXPECT_THROW(DispatchTable<C>().method("A", f).method("a", f), std::logic_error);
    EXPECT_THROW(DispatchTable<C>().method(1, "A", f).method(1, "B", f), std::logic_error);
    EXPECT_THROW(DispatchTable<C>().method(1, "A", f).get(2, "A", f), std::logic_error);
    EXPECT_NO_THROW(DispatchTable<C>().get(7, "A", f).put(7, "A", [](C&, int) {}));
}

}  // namespace
}  // namespace zw
