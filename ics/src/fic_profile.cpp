/*
 * Reads and writes the binary console profile: a little-endian stream made of a magic number, a
 * version, and then fields added version by version. Reader keeps a position and a sticky ok flag.
 * Any overrun clears the flag and makes later reads return zero or empty, so readProfile checks
 * the flag once, after all its reads. Writer always emits the full current field set and leaves
 * the password empty. loadProfile caps the file size before reading the file, and saveProfile
 * replaces the file atomically.
 */
#include "zw/ics/fic_profile.h"

#include <fstream>

#include "zw/atomic_file.h"

namespace zw::ics {
namespace {

class Reader {
  public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool ok() const { return ok_; }
    // Assembles sizeof(T) bytes little-endian; for example, bytes 34 12 read as uint16 give
    // 0x1234. On overrun it returns 0, clears ok_ and does not advance.
    template <class T>
    T num() {
        T v{};
        if (pos_ + sizeof(T) > b_.size()) {
            ok_ = false;
            return v;
        }
        std::uint64_t x = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            x |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(x);
    }
    // The length prefix is one byte, where 0xFF escapes to a 16-bit length. A 16-bit value of
    // 0xFFFE marks UTF-16 text and is followed by its own length in the same scheme, and 0xFFFF
    // escapes to a 32-bit length. For example, FF 2C 01 gives 300 narrow bytes.
    std::string str() {
        std::uint64_t len = num<std::uint8_t>();
        bool wide = false;
        if (len == 0xFF) {
            len = num<std::uint16_t>();
            if (len == 0xFFFE) {  // wide-character marker
                wide = true;
                len = num<std::uint8_t>();
                if (len == 0xFF) len = num<std::uint16_t>();
            }
            if (len == 0xFFFF) len = num<std::uint32_t>();
        }
        // UTF-16 text takes two bytes per unit; because the arithmetic is 64-bit, a 32-bit length
        // cannot overflow here.
        const std::uint64_t bytes = wide ? len * 2 : len;
        // Lengths are checked before anything is copied, and a failed earlier read also rejects
        // the string.
        if (!ok_ || len > kMaxFicString || pos_ + bytes > b_.size()) {
            ok_ = false;
            return {};
        }
        std::string out;
        if (!wide) {
            out.assign(b_.substr(pos_, bytes));
        } else {
            for (std::size_t i = 0; i < len; ++i) {
                const unsigned c = static_cast<unsigned char>(b_[pos_ + 2 * i]) |
                                   static_cast<unsigned char>(b_[pos_ + 2 * i + 1]) << 8;
                // Each 16-bit unit becomes 1 to 3 UTF-8 bytes; for example, 0xE9 becomes C3 A9.
                if (c < 0x80) {
                    out.push_back(static_cast<char>(c));
                } else if (c < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                } else {  // surrogates kept as their own code points
                    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
        }
        pos_ += bytes;
        // After conversion the text can be up to three times len, so the cap is applied again.
        if (out.size() > kMaxFicString) {
            ok_ = false;
            return {};
        }
        return out;
    }
    // Either copies all n bytes or copies none and clears ok_.
    void raw(std::uint8_t* dst, std::size_t n) {
        if (pos_ + n > b_.size()) {
            ok_ = false;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(b_[pos_ + i]);
        pos_ += n;
    }

  private:
    std::string_view b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Writes only the narrow string form that Reader::str accepts, and never uses the wide marker.
class Writer {
  public:
    template <class T>
    void num(T v) {
        const auto x = static_cast<std::uint64_t>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
    }
    void str(std::string_view s) {
        // 0xFF is the escape byte, so only lengths below it fit in one byte.
        if (s.size() < 0xFF) {
            num<std::uint8_t>(static_cast<std::uint8_t>(s.size()));
        } else if (s.size() < 0xFFFE) {
            num<std::uint8_t>(0xFF);
            num<std::uint16_t>(static_cast<std::uint16_t>(s.size()));
        } else {
            num<std::uint8_t>(0xFF);
            num<std::uint16_t>(0xFFFF);
            num<std::uint32_t>(static_cast<std::uint32_t>(s.size()));
        }
        out.append(s);
    }
    std::string out;
};

// The field order must match the channel loop in writeProfile.
void readChannels(Reader& r, std::array<ChannelStyle, kChannels>& ch) {
    for (auto& c : ch) {
        c.effects = r.num<std::int32_t>();
        c.value = r.num<std::int32_t>();
        c.colour = r.num<std::uint32_t>();
        c.face = r.str();
        c.height = r.num<std::int32_t>();
    }
}

}  // namespace

// Only colour and effects are set; every other channel field keeps the ChannelStyle default.
std::array<ChannelStyle, kChannels> defaultChannels() {
    static const std::uint32_t colours[kChannels] = {
        0x000000, 0x0000FF, 0x089828, 0x009020, 0x0000FF, 0x008000, 0x808080, 0x0000FF, 0xFF00FF};
    static const std::int32_t effects[kChannels] = {0, 0, 1, 0, 1, 0, 0, 3, 3};
    std::array<ChannelStyle, kChannels> out;
    for (int i = 0; i < kChannels; ++i) {
        out[i].colour = colours[i];
        out[i].effects = effects[i];
    }
    return out;
}

// Fields that an older version lacks keep their ConsoleProfile defaults, and out is left untouched
// on every failure.
Status readProfile(std::string_view bytes, ConsoleProfile& out, bool* hadPassword) {
    if (bytes.size() > kMaxFicFile) return E_INVALIDARG;
    Reader r(bytes);
    // A buffer too short for the magic also fails, through r.ok().
    if (r.num<std::uint16_t>() != kFicMagic || !r.ok()) return E_INVALIDARG;
    // There is no upper limit: a newer version reads every known field and ignores any bytes that
    // follow.
    const std::uint16_t v = r.num<std::uint16_t>();
    ConsoleProfile p;
    p.host = r.str();
    p.port = r.num<std::int32_t>();
    p.login = r.str();
    p.password = r.str();
    p.whoOptions = r.str();
    if (v >= 2) {
        p.type = r.num<std::int16_t>();
        p.autoChallengeAccept = r.num<std::uint8_t>() != 0;
        p.autoSave = r.num<std::uint8_t>() != 0;
        p.computerPlays = r.num<std::uint8_t>() != 0;
        p.dontAsk = r.num<std::uint8_t>() != 0;
        p.lagControl = r.num<std::uint8_t>();
    }
    if (v >= 3) {
        p.helperPath = r.str();
        p.helperParams = r.str();
        p.helperDir = r.str();
        p.helperProxyHost = r.str();
        p.helperProxyPort = r.num<std::int16_t>();
    }
    if (v >= 4) p.autoSeek = r.str();
    if (v >= 5) p.field20 = r.num<std::int32_t>();
    if (v >= 6) p.logonScript = r.str();
    if (v >= 7) r.raw(p.handicap.data(), p.handicap.size());
    if (v >= 8) {
        p.analysisOutput = r.num<std::int32_t>();
        p.analysisInterval = r.num<std::int32_t>();
        p.analysisDepth = r.num<std::int32_t>();
        p.analysisExtra = r.num<std::int32_t>();
    }
    if (v >= 9) readChannels(r, p.channels);
    if (v >= 10) p.autoAcceptDraw = r.num<std::int32_t>();
    if (v >= 11) p.analysisTarget = r.str();
    if (v >= 12) p.minMoveDelay = r.num<std::int32_t>();
    if (v >= 13) p.maxRematch = r.num<std::int32_t>();
    if (v >= 14) p.engineActive = r.num<std::int32_t>();
    if (v >= 15) p.createLog = r.num<std::int32_t>();
    if (v >= 16) p.includeFinal = r.num<std::int32_t>();
    if (!r.ok()) return E_INVALIDARG;
    // These bounds reject the file outright, whereas the two values below are reset to 0 when out
    // of range.
    if (p.type < 0 || p.type > 2 || p.port < 1 || p.port > 65535 || p.host.size() > 255 ||
        p.login.size() > 32)
        return E_INVALIDARG;
    if (p.minMoveDelay < 0 || p.minMoveDelay > 1000) p.minMoveDelay = 0;
    if (p.maxRematch < 0 || p.maxRematch > 9999) p.maxRematch = 0;
    // Reports whether the file itself carried a password, which writeProfile never writes back.
    if (hadPassword) *hadPassword = !p.password.empty();
    out = std::move(p);
    return S_OK;
}

// The field order must match readProfile. All fields are written whatever the version, so
// kFicVersion must be high enough for readProfile to read every field written here.
std::string writeProfile(const ConsoleProfile& p) {
    Writer w;
    w.num<std::uint16_t>(kFicMagic);
    w.num<std::uint16_t>(kFicVersion);
    w.str(p.host);
    w.num<std::int32_t>(p.port);
    w.str(p.login);
    w.str("");  // the password lives in the secret store
    w.str(p.whoOptions);
    w.num<std::int16_t>(p.type);
    w.num<std::uint8_t>(p.autoChallengeAccept);
    w.num<std::uint8_t>(p.autoSave);
    w.num<std::uint8_t>(p.computerPlays);
    w.num<std::uint8_t>(p.dontAsk);
    w.num<std::uint8_t>(p.lagControl);
    w.str(p.helperPath);
    w.str(p.helperParams);
    w.str(p.helperDir);
    w.str(p.helperProxyHost);
    w.num<std::int16_t>(p.helperProxyPort);
    w.str(p.autoSeek);
    w.num<std::int32_t>(p.field20);
    w.str(p.logonScript);
    // Written one byte at a time to match the r.raw read.
    for (const auto b : p.handicap) w.num<std::uint8_t>(b);
    w.num<std::int32_t>(p.analysisOutput);
    w.num<std::int32_t>(p.analysisInterval);
    w.num<std::int32_t>(p.analysisDepth);
    w.num<std::int32_t>(p.analysisExtra);
    for (const auto& c : p.channels) {
        w.num<std::int32_t>(c.effects);
        w.num<std::int32_t>(c.value);
        w.num<std::uint32_t>(c.colour);
        w.str(c.face);
        w.num<std::int32_t>(c.height);
    }
    w.num<std::int32_t>(p.autoAcceptDraw);
    w.str(p.analysisTarget);
    w.num<std::int32_t>(p.minMoveDelay);
    w.num<std::int32_t>(p.maxRematch);
    w.num<std::int32_t>(p.engineActive);
    w.num<std::int32_t>(p.createLog);
    w.num<std::int32_t>(p.includeFinal);
    return w.out;
}

// The size is checked before the buffer is allocated; a short read returns E_FAIL rather than
// parsing a truncated profile.
Status loadProfile(const std::filesystem::path& file, ConsoleProfile& out, bool* hadPassword) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return E_FAIL;
    if (size > kMaxFicFile) return E_INVALIDARG;
    std::ifstream in(file, std::ios::binary);
    if (!in) return E_FAIL;
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return E_FAIL;
    return readProfile(bytes, out, hadPassword);
}

Status saveProfile(const std::filesystem::path& file, const ConsoleProfile& profile) {
    return writeFileAtomically(file, writeProfile(profile));
}

}  // namespace zw::ics
