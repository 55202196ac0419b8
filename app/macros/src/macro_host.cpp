/*
 * Runs a macro's Lua text in a restricted Lua state whose global Engine table forwards reads,
 * writes and calls to an IDispatch object, and routes that object's events to global
 * Engine_<event> functions. run closes any earlier state, builds a new one with
 * MacroHostAccess::open, connects a MacroSink to the event source, then loads and calls the text.
 * Each entry into Lua goes through call, which sets deadline_ for the count hook and tracks
 * depth_; stop waits while depth_ is above zero. Lua callbacks find the host through a light
 * userdata kept in the registry under kHostKey.
 */
#include "zw/macros/macro_host.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <vector>

#include "lua_values.h"
#include "zw/automation/controller_automation.h"
#include "zw/com_object.h"
#include "zw/status_error.h"

namespace zw {

namespace {

constexpr const char* kHostKey = "zw.macrohost";
constexpr int kHookInstructions = 1000;

// The cast to unsigned char keeps bytes above 127 out of std::tolower's undefined negative range.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Delivers the controller's events to the host while it runs.
class MacroSink : public ComObject<IDispatch> {
  public:
    explicit MacroSink(MacroHost* host) : host_(host) {}
    void detach() { host_ = nullptr; }
    Status getIdsOfNames(std::string_view, DispId*) override { return DISP_E_UNKNOWNNAME; }
    Status invoke(DispId id, InvokeKind, DispatchArgs args, Variant*) override {
        if (host_) host_->deliver(id, args);
        return S_OK;
    }

  private:
    MacroHost* host_;
};

}  // namespace

// C functions receive only the lua_State, so each callback here recovers the host from the
// registry before touching its members.
struct MacroHostAccess {
    static MacroHost& of(lua_State* L) {
        lua_getfield(L, LUA_REGISTRYINDEX, kHostKey);
        auto* h = static_cast<MacroHost*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return *h;
    }

    // Lua's allocator with a cap. When ptr is null, oldSize gives no size, so old is taken as 0.
    // Frees and shrinks always go through; growth past memoryLimit_ is refused, and the null
    // return makes Lua raise a memory error. Example: 900 used, limit 1000, a block growing from
    // 100 to 250 needs 150 more; 1050 exceeds 1000, so null. memoryUsed_ changes only when realloc
    // succeeds.
    static void* alloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
        auto* h = static_cast<MacroHost*>(ud);
        const size_t old = ptr ? oldSize : 0;
        if (newSize == 0) {
            std::free(ptr);
            h->memoryUsed_ -= old;
            return nullptr;
        }
        if (newSize > old && h->memoryUsed_ + (newSize - old) > h->memoryLimit_) return nullptr;
        void* p = std::realloc(ptr, newSize);
        if (p) h->memoryUsed_ = h->memoryUsed_ - old + newSize;
        return p;
    }

    // Past deadline_ the error text starts with luaL_where's "macro:<line>: ", which
    // macroErrorText turns into "<line>: "; lua_error unwinds to the lua_pcall in call.
    static void hook(lua_State* L, lua_Debug*) {
        MacroHost& h = of(L);
        if (std::chrono::steady_clock::now() <= h.deadline_) return;
        // Inside a hook level 0 is the Lua function that runs: its line.
        luaL_where(L, 0);
        lua_pushfstring(L, "the macro ran longer than %d ms and was stopped",
                        static_cast<int>(h.budget_.count()));
        lua_concat(L, 2);
        lua_error(L);
    }

    // Engine.Member(...) and Engine:Member(...) both call the member.
    // Lua errors unwind with longjmp: each entry raises them only after its C++
    // objects are gone, with the message in a plain buffer.
    using Message = char[256];

    // Its vector and Variants live only in this frame, so callMember raises the Lua error after
    // they are destroyed, as longjmp would skip their destructors; the text waits in the caller's
    // Message buffer.
    static bool invokeMember(lua_State* L, DispId id, const char* name, int first, Message msg) {
        MacroHost& h = of(L);
        std::vector<Variant> args;
        for (int i = first; i <= lua_gettop(L); ++i) args.push_back(toVariant(L, i));
        Variant result;
        const Status s = h.engine_->invoke(id, InvokeKind::Method | InvokeKind::PropertyGet,
                                           DispatchArgs(args.data(), args.size()), &result);
        if (failed(s)) {
            std::snprintf(msg, sizeof(Message), "Engine.%s: %s", name, statusText(s).c_str());
            return false;
        }
        pushVariant(L, result);
        return true;
    }

    // Engine.Member(...) and Engine:Member(...) both call the member.
    static int callMember(lua_State* L) {
        // Upvalues from index: the DispId, the name and the Engine table. When argument 1 is that
        // table the call used colon syntax: for engine:domove("Nc6") only "Nc6" is passed.
        const DispId id = static_cast<DispId>(lua_tointeger(L, lua_upvalueindex(1)));
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        int first = 1;
        if (lua_gettop(L) >= 1 && lua_rawequal(L, 1, lua_upvalueindex(3))) first = 2;
        Message msg;
        if (!invokeMember(L, id, name, first, msg)) return luaL_error(L, "%s", msg);
        return 1;
    }

    // 1: a property value pushed; 0: a member to call; -1: no such member.
    static int readMember(lua_State* L, const char* name, DispId* id) {
        // A property get answering anything but S_OK counts as a member to call, so a method name
        // yields 0 with its DispId set for index to bind.
        MacroHost& h = of(L);
        if (failed(h.engine_->getIdsOfNames(name, id))) return -1;
        Variant result;
        if (h.engine_->invoke(*id, InvokeKind::PropertyGet, {}, &result) != S_OK) return 0;
        pushVariant(L, result);
        return 1;
    }

    // A property reads at once; anything else is a member to call.
    static int index(lua_State* L) {
        // Engine stays empty, so every read lands here; a method comes back as a closure, so
        // Engine.DoMove is a function before it is called.
        const char* name = luaL_checkstring(L, 2);
        DispId id = 0;
        const int r = readMember(L, name, &id);
        if (r < 0) return luaL_error(L, "Engine has no member %s", name);
        if (r > 0) return 1;
        lua_pushinteger(L, id);
        lua_pushstring(L, name);
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, callMember, 3);
        return 1;
    }

    static bool writeMember(lua_State* L, const char* name, Message msg) {
        MacroHost& h = of(L);
        DispId id = 0;
        if (failed(h.engine_->getIdsOfNames(name, &id))) {
            std::snprintf(msg, sizeof(Message), "Engine has no member %s", name);
            return false;
        }
        // Slot 3 is the assigned value in __newindex(table, key, value); nothing is stored in the
        // table itself.
        const Variant v = toVariant(L, 3);
        const Status s =
            h.engine_->invoke(id, InvokeKind::PropertyPut, DispatchArgs(&v, 1), nullptr);
        if (failed(s)) {
            std::snprintf(msg, sizeof(Message), "Engine.%s: %s", name, statusText(s).c_str());
            return false;
        }
        return true;
    }

    static int newIndex(lua_State* L) {
        const char* name = luaL_checkstring(L, 2);
        Message msg;
        if (!writeMember(L, name, msg)) return luaL_error(L, "%s", msg);
        return 0;
    }

    static int print(lua_State* L) {
        // Built on the Lua stack: a failing __tostring leaves nothing of ours behind.
        const int n = lua_gettop(L);
        luaL_checkstack(L, 2 * n + 1, "too many arguments to print");
        for (int i = 1; i <= n; ++i) {
            if (i > 1) lua_pushliteral(L, "\t");
            // luaL_tolstring honours __tostring and leaves each string on the stack after its tab.
            luaL_tolstring(L, i, nullptr);
        }
        // n strings and n - 1 tabs make 2n - 1 pieces: print(3, false) joins "3", "\t", "false"
        // into "3\tfalse"; with no arguments lua_concat(0) pushes an empty string.
        lua_concat(L, n > 0 ? 2 * n - 1 : 0);
        std::size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        MacroHost& h = of(L);
        if (h.printSink_) h.printSink_(std::string(text, len));
        return 0;
    }

    // load() for text only: no binary chunks, and the macro's own globals.
    static int loadText(lua_State* L) {
        std::size_t n = 0;
        const char* s = luaL_checklstring(L, 1, &n);
        const char* chunk = luaL_optstring(L, 2, "=load");
        // Mode "t" refuses precompiled chunks, and with no environment given the chunk sees the
        // macro's globals. On failure nil then the message are returned, as the standard load
        // does.
        if (luaL_loadbufferx(L, s, n, chunk, "t") != LUA_OK) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        return 1;
    }

    static void open(MacroHost& h) {
        // The state itself is allocated through alloc, so it counts toward memoryLimit_; the host
        // pointer goes into the registry before anything can call back.
        lua_State* L = lua_newstate(alloc, &h);
        h.lua_ = L;
        lua_pushlightuserdata(L, &h);
        lua_setfield(L, LUA_REGISTRYINDEX, kHostKey);
        // io, os, package and debug are not opened here, so io is nil in the macro.
        const luaL_Reg libs[] = {
            {LUA_GNAME, luaopen_base},        {LUA_TABLIBNAME, luaopen_table},
            {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
            {LUA_UTF8LIBNAME, luaopen_utf8},  {LUA_COLIBNAME, luaopen_coroutine}};
        for (const auto& lib : libs) {
            luaL_requiref(L, lib.name, lib.func, 1);
            lua_pop(L, 1);
        }
        // Nothing that reaches files, processes or binary chunks.
        for (const char* name : {"dofile", "loadfile", "collectgarbage", "require"}) {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
        lua_getglobal(L, LUA_STRLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 1);
        lua_pushcfunction(L, loadText);
        lua_setglobal(L, "load");
        lua_pushcfunction(L, print);
        lua_setglobal(L, "print");
        lua_newtable(L);  // os: the clock only
        // Stack: the new table, then the full os module; each listed function is copied from the
        // module (-1) into the new table (-3), the module is popped and the new table becomes
        // global os, leaving out execute and remove.
        luaL_requiref(L, "zw.os", luaopen_os, 0);
        for (const char* name : {"clock", "time", "date", "difftime"}) {
            lua_getfield(L, -1, name);
            lua_setfield(L, -3, name);
        }
        lua_pop(L, 1);
        lua_setglobal(L, "os");
        lua_pushnil(L);
        // luaL_requiref recorded the full os module there under "zw.os".
        lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");  // no way back to the full libraries
        // Without an engine there is no Engine global, so Engine.X fails as indexing nil. The
        // "__metatable" field makes getmetatable answer "locked" and setmetatable fail.
        if (h.engine_) {
            lua_newtable(L);
            lua_newtable(L);
            lua_pushcfunction(L, index);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, newIndex);
            lua_setfield(L, -2, "__newindex");
            lua_pushliteral(L, "locked");
            lua_setfield(L, -2, "__metatable");
            lua_setmetatable(L, -2);
            lua_setglobal(L, "Engine");
        }
        lua_sethook(L, hook, LUA_MASKCOUNT, kHookInstructions);
    }

    // The global Engine_<event>, found without case; pushed, or false.
    static bool pushHandler(lua_State* L, const std::string& event) {
        // lua_next walks the globals comparing lowercased string keys, so engine_newgame matches;
        // the first match in traversal order wins. Keys are checked as strings first, as
        // lua_tostring would convert a number key in place and break lua_next. On success only the
        // function remains.
        const std::string want = lower("Engine_" + event);
        lua_pushglobaltable(L);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) &&
                lower(lua_tostring(L, -2)) == want) {
                lua_remove(L, -2);  // key
                lua_remove(L, -2);  // globals
                return true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return false;
    }
};

// "macro:3: stop here" becomes "3: stop here": the digits after the first colon must be followed
// by ": ". Other text becomes "0: " plus the message.
std::string macroErrorText(const std::string& msg) {
    // Lua's position prefix is "<chunk>:<line>: ".
    const auto colon = msg.find(':');
    if (colon != std::string::npos) {
        std::size_t i = colon + 1, j = i;
        while (j < msg.size() && std::isdigit(static_cast<unsigned char>(msg[j]))) ++j;
        if (j > i && j + 1 < msg.size() && msg[j] == ':' && msg[j + 1] == ' ')
            return msg.substr(i, j - i) + ": " + msg.substr(j + 2);
    }
    return "0: " + msg;
}

MacroHost::MacroHost(ComPtr<IDispatch> engine, DispatchEventSource* events)
    : engine_(std::move(engine)), events_(events) {}

MacroHost::~MacroHost() {
    stop();
}

void MacroHost::report(const std::string& luaMessage) {
    const std::string text = plainClientText(macroErrorText(luaMessage));
    if (errorSink_) errorSink_(text);
}

bool MacroHost::call(int nargs) {
    // Every entry into Lua starts a fresh budget; the function and its nargs arguments must be on
    // top. Only the outermost return takes a GC step and carries out a stop asked for inside the
    // macro.
    deadline_ = std::chrono::steady_clock::now() + budget_;
    ++depth_;
    const int rc = lua_pcall(lua_, nargs, 0, 0);
    --depth_;
    bool ok = rc == LUA_OK;
    if (!ok) {
        const char* m = lua_tostring(lua_, -1);
        report(m ? m : "error without a message");
        lua_pop(lua_, 1);
    }
    if (depth_ == 0) {
        lua_gc(lua_, LUA_GCSTEP, 0);
        if (stopAfterCall_) stop();
    }
    return ok;
}

// A syntax error is reported and false returned, but the state and its event connection stay open
// until stop.
bool MacroHost::run(const std::string& text) {
    stop();
    MacroHostAccess::open(*this);
    if (events_) {
        auto sink = makeObject<MacroSink>(this);
        sink_ = ComPtr<IDispatch>(sink.get());
        cookie_ = events_->connect(sink);
    }
    if (luaL_loadbufferx(lua_, text.data(), text.size(), "=macro", "t") != LUA_OK) {
        report(lua_tostring(lua_, -1));
        lua_pop(lua_, 1);
        return false;
    }
    return call(0);
}

void MacroHost::stop() {
    if (!lua_) return;
    if (depth_ > 0) {
        // Asked from inside the macro's own call: close when that call returns.
        stopAfterCall_ = true;
        return;
    }
    // Disconnect, then detach so a late event reaches no host, then close; lua_close frees through
    // alloc, and memoryUsed_ is zeroed for the next state.
    stopAfterCall_ = false;
    if (events_ && cookie_) events_->disconnect(cookie_);
    cookie_ = 0;
    if (sink_) static_cast<MacroSink*>(sink_.get())->detach();
    sink_ = nullptr;
    lua_close(lua_);
    lua_ = nullptr;
    memoryUsed_ = 0;
}

void MacroHost::deliver(DispId event, DispatchArgs args) {
    if (!lua_ || stopAfterCall_) return;
    const std::string name = controllerEventName(event);
    if (name.empty() || !MacroHostAccess::pushHandler(lua_, name)) return;
    // With a limit of 4, a handler raising its own event runs nested four times and the fifth
    // event is popped, reported and skipped.
    if (depth_ >= depthLimit_) {
        lua_pop(lua_, 1);
        report("Engine_" + name + ": handlers nested more than " + std::to_string(depthLimit_) +
               " deep; this event is not handled");
        return;
    }
    for (const auto& a : args) pushVariant(lua_, a);
    // A nested handler must not reset the budget of the call it runs inside.
    const auto outer = deadline_;
    call(static_cast<int>(args.size()));
    // Example: 200 ms budget, 150 ms used by the outer handler; the nested call set now + 200, and
    // restoring outer leaves it the last 50 ms.
    if (depth_ > 0) deadline_ = outer;
}

}  // namespace zw
