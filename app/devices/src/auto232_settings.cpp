// The "Autoplay" section: the dialog's values and the pauses of the match.
#include <algorithm>
#include <charconv>

#include "zw/devices/auto232_match.h"
#include "zw/registry.h"
#include "zw/settings/settings_root.h"

namespace zw::auto232 {

namespace {

constexpr const char* kSection = "Autoplay";

// With ok false every lookup returns its fallback, so a section that cannot be opened gives the
// defaults throughout.
struct Reader {
    RegKey key;
    bool ok = false;
    // Takes a DWORD or, failing that, a string of decimal digits only. Text such as "12x", "-5" or
    // an empty string gives the fallback. Values above 0x7FFFFFFF are capped before the cast so
    // they clamp to high, e.g. 0xFFFFFFFF gives high and not a negative number.
    int number(std::string_view name, int fallback, int low, int high) const {
        if (!ok) return fallback;
        std::uint32_t v = 0;
        if (failed(key.getDword(name, v))) {
            std::string text;
            if (failed(key.getString(name, text))) return fallback;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size()) return fallback;
        }
        // Out of range is a damaged value, not a wish: keep it inside the dialog's limits.
        return std::clamp(static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFF)), low, high);
    }
    // A string longer than limit is cut to limit bytes and is not rejected.
    std::string text(std::string_view name, std::string fallback, std::size_t limit) const {
        std::string v;
        if (!ok || failed(key.getString(name, v))) return fallback;
        if (v.size() > limit) v.resize(limit);
        return v;
    }
    // Durations are whole milliseconds held to 0..3600000, at most one hour.
    std::chrono::milliseconds ms(std::string_view name, std::chrono::milliseconds fallback) const {
        return std::chrono::milliseconds(
            number(name, static_cast<int>(fallback.count()), 0, 3600000));
    }
};

}  // namespace

MatchSettings readMatchSettings(const SettingsRoot& root) {
    Reader r;
    // If the section cannot be opened, r.ok stays false and every field below takes its fallback.
    r.ok = succeeded(currentUser().openKey(root.path() + "\\" + kSection, r.key));
    MatchSettings s;
    s.port = r.number("Port", 0, 0, 9);
    s.serialDevice = r.text("SerialDevice", "", 4096);
    s.master = r.number("Master", 1, 0, 1) != 0;
    s.games = r.number("Games", 100, 1, 99999);
    s.alternate = r.number("Alternate", 1, 0, 1) != 0;
    s.extended = r.number("Extended", 0, 0, 1) != 0;
    s.remoteSave = r.number("RemoteSave", 1, 0, 1) != 0;
    s.fast = r.number("Fast", 1, 0, 1) != 0;
    s.thisPlayer = r.text("ThisPlayer", "", 64);
    s.remotePlayer = r.text("RemotePlayer", "", 64);
    s.maxMoves = r.number("MaxMoves", 999, 10, 999);
    s.maxScore = r.number("MaxScore", 100000, 100, 1000000);
    s.timeoutSeconds = r.number("Timeout", 500, 60, 999999);
    s.annotate = r.number("Annotate", 0, 0, 1) != 0;
    s.remoteHost = r.text("RemoteHost", ".", 255);
    s.tcpPort = r.number("TcpPort", 2320, 1, 65535);
    s.listenAddress = r.text("ListenAddress", std::string(kLoopback), 255);
    // An empty string that is present in the section is read as is, so it is replaced here with
    // the loopback.
    if (s.listenAddress.empty()) s.listenAddress = kLoopback;
    s.traceLevel = r.number("TraceLevel", 0, 0, 1000);
    // Each fallback is the field's value as MatchSettings starts it, so an absent entry keeps that
    // value.
    s.connectWait = r.ms("ConnectWaitMs", s.connectWait);
    s.startPause = r.ms("StartPauseMs", s.startPause);
    s.nextGamePause = r.ms("NextGamePauseMs", s.nextGamePause);
    s.newGamePause = r.ms("NewGamePauseMs", s.newGamePause);
    s.lastGamePause = r.ms("LastGamePauseMs", s.lastGamePause);
    s.quitPause = r.ms("QuitPauseMs", s.quitPause);
    s.link.resend = r.ms("ResendMs", s.link.resend);
    s.link.ackPause = r.ms("AckPauseMs", s.link.ackPause);
    s.link.bytePause = r.ms("BytePauseMs", s.link.bytePause);
    return s;
}

// Creates the section if needed and returns without a word if that fails. The result of each set
// call is not checked. The pause and link timings read above are not written here.
void writeMatchSettings(const SettingsRoot& root, const MatchSettings& s) {
    RegKey key;
    if (failed(currentUser().createKey(root.path() + "\\" + kSection, key))) return;
    key.setDword("Port", static_cast<std::uint32_t>(s.port));
    key.setString("SerialDevice", s.serialDevice);
    // Booleans are stored as DWORD 0 or 1, the 0..1 range that number accepts when reading back.
    key.setDword("Master", s.master);
    key.setDword("Games", static_cast<std::uint32_t>(s.games));
    key.setDword("Alternate", s.alternate);
    key.setDword("Extended", s.extended);
    key.setDword("RemoteSave", s.remoteSave);
    key.setDword("Fast", s.fast);
    key.setString("ThisPlayer", s.thisPlayer);
    key.setString("RemotePlayer", s.remotePlayer);
    key.setDword("MaxMoves", static_cast<std::uint32_t>(s.maxMoves));
    key.setDword("MaxScore", static_cast<std::uint32_t>(s.maxScore));
    key.setDword("Timeout", static_cast<std::uint32_t>(s.timeoutSeconds));
    key.setDword("Annotate", s.annotate);
    key.setString("RemoteHost", s.remoteHost);
    key.setDword("TcpPort", static_cast<std::uint32_t>(s.tcpPort));
    key.setString("ListenAddress", s.listenAddress);
}

}  // namespace zw::auto232
