/*
 * Reads and writes a match as a binary archive: a little-endian main body whose fields depend on
 * the file's version, optionally followed by a tagged, length-prefixed trailing section that holds
 * the settings and results the main body has no room for. encodeTnx drives a Writer that appends
 * to a string. decodeTnx drives a Reader over a string_view whose first failure sticks, so later
 * reads yield zeros and the first reason is reported. Decoding fills a local MatchDocument and
 * moves it into the caller's only when every byte is consumed without error. loadTnx and saveTnx
 * wrap this with a size-limited file read and an atomic write.
 */
#include "zw/tnx/tnx_file.h"

#include <cstring>
#include <fstream>
#include <limits>

#include "zw/atomic_file.h"

namespace zw::tnx {

namespace {

// Default upper bound for one decoded text; most fields pass a smaller limit of their own.
constexpr std::size_t kMaxText = 64 * 1024;
// Counts above these bounds are refused as damage: engines per match here, books per engine on the
// next line.
constexpr std::int32_t kMaxEngines = 256;
constexpr std::int32_t kMaxBooks = 64;
// Largest engine state blob, 1 MiB (1 << 20 bytes); its claimed size is also checked against the
// bytes left before anything is allocated.
constexpr std::int32_t kMaxState = 1 << 20;
// Cap on finished game indices taken from either the main body or the trailing section, so a small
// file cannot make the decoder insert millions of entries.
constexpr std::int64_t kMaxFinished = 4'000'000;
// 64 MiB (64 << 20 bytes); loadTnx refuses larger files before reading them.
constexpr std::uintmax_t kMaxFile = 64u << 20;
// Four bytes that open the trailing section; decodeTnx only peeks for them, and getExtension skips
// them.
constexpr char kExtensionTag[4] = {'Z', 'W', 'X', '1'};

// Appends values to out in little-endian order; integers always take four bytes, so a bool flag
// costs four bytes too.
class Writer {
  public:
    std::string out;
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void flag(bool b) { i32(b ? 1 : 0); }
    void u16(std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    // Length byte, 0xFF + 16 bits, or 0xFF 0xFFFF + 32 bits.
    void text(std::string_view s) {
        // Example: a 300-byte text gives FF 2C 01 followed by the text. Lengths of 0xFFFE and up
        // use the 32-bit form, so the 16-bit value 0xFFFF is free to announce it.
        if (s.size() < 0xFF) {
            out += static_cast<char>(s.size());
        } else if (s.size() < 0xFFFE) {
            out += '\xFF';
            u16(static_cast<std::uint16_t>(s.size()));
        } else {
            out += '\xFF';
            u16(0xFFFF);
            u32(static_cast<std::uint32_t>(s.size()));
        }
        out += s;
    }
    // Raw copy with no length prefix; the reader must know n from the layout.
    void bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
};

// Consumes a string_view from front to back. After the first failure ok stays false, and every
// later read returns zero-filled data without moving, so callers may read a whole group of fields
// and test ok once.
class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok = true;
    std::string why;

    // Keeps only the first reason, the one nearest the damage.
    bool fail(std::string w) {
        if (ok) why = std::move(w);
        ok = false;
        return false;
    }
    std::size_t left() const { return in_.size() - pos_; }
    // Copies either all n bytes or none, so pos_ never passes the end and left() cannot wrap.
    bool raw(void* p, std::size_t n) {
        if (!ok || left() < n) return fail("the file ends early");
        std::memcpy(p, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    std::uint32_t u32() {
        unsigned char b[4] = {};
        raw(b, 4);
        // The top byte is widened first so that shifting it by 24 cannot overflow int.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16() {
        unsigned char b[2] = {};
        raw(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    bool flag() { return i32() != 0; }
    // On a failed read or an out-of-range value, lo is returned, so the caller still gets a value
    // inside its bounds.
    std::int32_t ranged(std::int32_t lo, std::int32_t hi, const char* what) {
        const std::int32_t v = i32();
        if (ok && (v < lo || v > hi)) fail(std::string(what) + " out of range");
        return ok ? v : lo;
    }
    // Decodes the three length forms that Writer::text writes. The length is checked against both
    // limit and the remaining bytes before any copy, so a forged length cannot allocate memory or
    // read past the end.
    std::string text(std::size_t limit = kMaxText) {
        unsigned char b = 0;
        raw(&b, 1);
        std::size_t n = b;
        if (b == 0xFF) {
            n = u16();
            if (n == 0xFFFF) n = u32();
        }
        if (!ok) return {};
        if (n > limit || n > left()) {
            fail("a text is too long");
            return {};
        }
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // Peeks only; the position does not move.
    bool atTag(const char (&tag)[4]) const {
        return left() >= 4 && std::memcmp(in_.data() + pos_, tag, 4) == 0;
    }
    // Clamped to the remaining bytes so that pos_ stays within the input.
    void skip(std::size_t n) { pos_ += std::min(n, left()); }
    std::size_t pos() const { return pos_; }

  private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

// Copies the struct's in-memory bytes, so the section's layout follows LEVEL's size and field
// layout.
void putLevel(Writer& w, const LEVEL& l) {
    w.bytes(&l, sizeof l);
}
LEVEL getLevel(Reader& r) {
    LEVEL l{};
    r.raw(&l, sizeof l);
    return l;
}

// The field order here must match getTally.
void putTally(Writer& w, const EngineTally& t) {
    w.i32(t.whiteWins);
    w.i32(t.blackWins);
    w.i32(t.draws);
    w.i32(t.aborts);
    w.i32(t.played);
}

// Every counter must be non-negative; a negative one fails the read.
EngineTally getTally(Reader& r) {
    EngineTally t;
    t.whiteWins = r.ranged(0, std::numeric_limits<std::int32_t>::max(), "a tally");
    t.blackWins = r.ranged(0, std::numeric_limits<std::int32_t>::max(), "a tally");
    t.draws = r.ranged(0, std::numeric_limits<std::int32_t>::max(), "a tally");
    t.aborts = r.ranged(0, std::numeric_limits<std::int32_t>::max(), "a tally");
    t.played = r.ranged(0, std::numeric_limits<std::int32_t>::max(), "a tally");
    return t;
}

// Builds the trailing section in its own Writer so its size is known, then appends the tag, a u32
// size and the body. Per-engine fields are written in d.engines order with no count, because the
// reader takes the count from the main body.
void putExtension(Writer& w, const MatchDocument& d) {
    Writer x;
    const auto& p = d.params;
    putLevel(x, d.level);
    for (const auto& e : d.engines) {
        x.text(e.spec);
        x.flag(e.ownLevel);
        putLevel(x, e.level);
    }
    x.i32(p.gamesPerEncounter);
    x.i32(p.concurrency);
    x.flag(p.startPositionsPgn);
    x.flag(p.openingOrder.random);
    // The 64-bit seed goes out as its low then its high 32 bits; getExtension joins them in the
    // same order.
    x.u32(static_cast<std::uint32_t>(p.openingOrder.seed));
    x.u32(static_cast<std::uint32_t>(p.openingOrder.seed >> 32));
    x.i32(p.openingOrder.plies);
    x.i32(p.openingOrder.start);
    x.i32(p.startDelayMs);
    x.i32(p.timeMarginMs);
    x.i32(p.drawRule.moveNumber);
    x.i32(p.drawRule.moveCount);
    x.i32(p.drawRule.score);
    x.i32(p.resignRule.moveCount);
    x.i32(p.resignRule.score);
    x.flag(p.resignRule.twoSided);
    x.flag(p.sprt);
    // std::to_string formats with six decimals, so -1.5 becomes "-1.500000", which number() parses
    // back.
    for (double v : {p.sprtSetup.elo0, p.sprtSetup.elo1, p.sprtSetup.alpha, p.sprtSetup.beta})
        x.text(std::to_string(v));
    x.i32(static_cast<std::int32_t>(d.state));
    // A match not started yet has no tallies: zeros for every engine.
    const int n = static_cast<int>(d.engines.size());
    // kept is false when the standings were not sized for these engines; zero tallies and a zero
    // matrix are written instead.
    const bool kept = d.standings.engines() == n;
    for (int i = 0; i < n; ++i) putTally(x, kept ? d.standings.tally(i) : EngineTally{});
    // The engine count is written again so the reader can check that the matrix is n by n.
    x.i32(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x.i32(kept ? d.standings.halfPoints(i, j) : 0);
    x.u32(static_cast<std::uint32_t>(d.finished.size()));
    // Each game index takes four bytes, which getExtension relies on when it checks the count
    // against the bytes left.
    for (auto g : d.finished) x.u32(static_cast<std::uint32_t>(g));
    // Added later: readers of older files find the section ending before them.
    x.flag(p.chess960);
    x.i32(p.bookDepth);
    x.text(p.learningDir);
    w.bytes(kExtensionTag, 4);
    w.u32(static_cast<std::uint32_t>(x.out.size()));
    w.out += x.out;
}

// Parses a text written by std::to_string. An empty text, trailing characters or NaN (the only
// value unequal to itself) mark the reader failed, though v is still returned.
double number(const std::string& s, Reader& r) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || !(v == v)) r.fail("a number is unreadable");
    return v;
}

// Reads the section that putExtension writes. d.engines must already be filled by decodeTnx, since
// the per-engine fields take their count from it.
void getExtension(Reader& r, MatchDocument& d) {
    // The tag was already matched by atTag in decodeTnx.
    r.skip(4);
    const std::uint32_t size = r.u32();
    // A size larger than what remains means the file was cut, and nothing from the section is
    // taken.
    if (!r.ok || size > r.left()) {
        r.fail("the extension section is cut");
        return;
    }
    // end is where the section claims to stop; it decides below which optional fields exist and
    // where reading resumes.
    const std::size_t end = r.pos() + size;
    auto& p = d.params;
    d.level = getLevel(r);
    for (auto& e : d.engines) {
        e.spec = r.text();
        e.ownLevel = r.flag();
        e.level = getLevel(r);
    }
    p.gamesPerEncounter = r.ranged(1, 2, "games per encounter");
    p.concurrency = r.ranged(1, 64, "concurrency");
    p.startPositionsPgn = r.flag();
    p.openingOrder.random = r.flag();
    const std::uint64_t lo = r.u32();
    p.openingOrder.seed = lo | (static_cast<std::uint64_t>(r.u32()) << 32);
    p.openingOrder.plies = r.ranged(-1, 10000, "opening plies");
    p.openingOrder.start = r.ranged(0, 1 << 30, "first opening");
    p.startDelayMs = r.ranged(0, 3600000, "start delay");
    p.timeMarginMs = r.ranged(0, 3600000, "time margin");
    p.drawRule.moveNumber = r.ranged(0, 100000, "draw rule");
    p.drawRule.moveCount = r.ranged(0, 100000, "draw rule");
    p.drawRule.score = r.ranged(0, 100000, "draw rule");
    p.resignRule.moveCount = r.ranged(0, 100000, "resign rule");
    p.resignRule.score = r.ranged(0, 100000, "resign rule");
    p.resignRule.twoSided = r.flag();
    p.sprt = r.flag();
    p.sprtSetup.elo0 = number(r.text(64), r);
    p.sprtSetup.elo1 = number(r.text(64), r);
    p.sprtSetup.alpha = number(r.text(64), r);
    p.sprtSetup.beta = number(r.text(64), r);
    // Both error rates must lie strictly between 0 and 1; elo0 and elo1 are not bounded here.
    if (r.ok && (p.sprtSetup.alpha <= 0 || p.sprtSetup.alpha >= 1 || p.sprtSetup.beta <= 0 ||
                 p.sprtSetup.beta >= 1))
        r.fail("SPRT error rates out of range");
    d.state = static_cast<MatchState>(r.ranged(0, 6, "match state"));
    const int n = static_cast<int>(d.engines.size());
    // Results go into a fresh Standings sized to the engine count and replace d.standings only
    // after the finished list is read.
    Standings s;
    s.reset(n);
    for (int i = 0; i < n; ++i) s.tally(i) = getTally(r);
    if (r.ranged(n, n, "results matrix size") == n)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) s.setHalfPoints(i, j, r.ranged(0, 1 << 30, "a result"));
    const std::uint32_t count = r.u32();
    // Checked before the loop; 4ull forces 64-bit arithmetic. Example: a count of 1,000,000 with
    // 100 bytes left fails at once, before any insertion.
    if (r.ok && (count > kMaxFinished || count * 4ull > r.left())) r.fail("too many games");
    // The stored list replaces games 0..current-1, which the main body inferred, so a gap such as
    // {0, 1, 3} survives.
    d.finished.clear();
    for (std::uint32_t i = 0; r.ok && i < count; ++i) d.finished.insert(r.u32());
    d.standings = s;
    // Fields appended by later writers are read only while the section has bytes left. A section
    // from an older writer ends before them, so chess960 stays false and bookDepth stays 0.
    if (r.ok && r.pos() < end) p.chess960 = r.flag();
    if (r.ok && r.pos() < end) p.bookDepth = r.ranged(0, 10000, "book depth");
    if (r.ok && r.pos() < end) p.learningDir = r.text(4096);
    // Later versions may add fields at the end of the section.
    if (r.ok && r.pos() > end) r.fail("the extension section is longer than it says");
    // Unknown fields from a newer writer are skipped up to end, so reading resumes exactly after
    // the section.
    if (r.ok) r.skip(end - r.pos());
}

}  // namespace

// Writes the main body in the order decodeTnx reads it for the current version, then always
// appends the trailing section.
std::string encodeTnx(const MatchDocument& d) {
    Writer w;
    const auto& p = d.params;
    w.u32(kTnxMagic);
    w.i32(kTnxVersion);
    w.i32(p.cycles);
    w.i32(p.maxMoves);
    w.i32(p.scoreThreshold);
    w.flag(p.abortDuplicates);
    w.flag(p.countDuplicates);
    w.text(p.logFile);
    w.text(p.pgnFile);
    w.i32(0);  // log level
    w.text(p.event);
    w.text(p.site);
    w.flag(p.saveScoreDepth);
    w.flag(p.saveMainLine);
    w.flag(p.autoflag);
    w.i32(p.gameTimeoutMs);
    w.i32(static_cast<std::int32_t>(d.engines.size()));
    for (const auto& e : d.engines) {
        // Version of the engine record; decodeTnx reads movePrioritySelect only when this value is
        // 11 or more.
        w.i32(11);
        w.bytes(&e.classId, 16);
        w.text(e.profileKey);
        w.text(e.name);
        // The state blob is raw bytes after a four-byte length, not a Writer::text, so it may
        // contain NUL bytes.
        w.i32(static_cast<std::int32_t>(e.state.size()));
        w.out += e.state;
        // keptOptions has a fixed size, so no count is written; both sides iterate the same array.
        for (auto v : e.keptOptions) w.i32(v);
        w.i32(e.distribution);
        w.i32(e.variation);
        w.i32(e.learningStrength);
        w.i32(e.bookPrioritySelect);
        w.flag(e.useEngineBooks);
        w.flag(e.useGuiBooks);
        w.i32(static_cast<std::int32_t>(e.books.size()));
        for (const auto& b : e.books) w.text(b);
        w.flag(e.unloadAfterGame);
        w.i32(e.movePrioritySelect);
    }
    w.text(p.startPositionsFile);
    w.flag(p.pondering);
    w.text(p.htmlDir);
    w.flag(p.countAsDraw);
    w.i32(p.pauseMs);
    w.i32(static_cast<std::int32_t>(p.type));
    w.text(p.ftpHost);
    w.text(p.ftpUser);
    w.text("");  // the password lives in the secret store, never here
    w.flag(p.ftpPassive);
    w.text(p.ftpRemoteDir);
    w.i32(p.ftpMinDelayMs);
    // The main body records only Paused or Idle; any other state is written as Idle here, and the
    // exact state travels in the trailing section.
    const bool paused = d.state == MatchState::Paused;
    w.i32(static_cast<std::int32_t>(paused ? MatchState::Paused : MatchState::Idle));
    if (paused) {
        const int n = static_cast<int>(d.engines.size());
        const bool kept = d.standings.engines() == n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) w.i32(kept ? d.standings.halfPoints(i, j) : 0);
        // The schedule: cycles, engines, current game, then the position of its class.
        Schedule s;
        s.initialise(p.type, n, p.cycles, p.gamesPerEncounter);
        // cur is the first unfinished game. With finished {0, 1, 3}, cur is 2, so a reader of the
        // main body alone takes games 0 and 1 as finished, and the trailing section restores game
        // 3.
        const std::int64_t cur = d.nextUnfinished(s.totalGames());
        w.i32(p.cycles);
        w.i32(n);
        w.i32(static_cast<std::int32_t>(cur));
        // The pairing of that game fills two slots that decodeTnx reads and discards.
        const Pairing pr = s.pairing(cur);
        w.i32(pr.white);
        w.i32(pr.black);
    }
    putExtension(w, d);
    return w.out;
}

// Returns an empty string on success and only then replaces out; any failure leaves out as it was.
std::string decodeTnx(std::string_view bytes, MatchDocument& out) {
    Reader r(bytes);
    MatchDocument d;
    auto& p = d.params;
    // An input shorter than four bytes leaves the reader failed and is refused here too.
    if (r.u32() != kTnxMagic || !r.ok) return "not a match file";
    const std::int32_t version = r.i32();
    // Versions below 10 and versions newer than this build writes are refused; this message
    // carries no damaged-file prefix.
    if (version < 10 || version > kTnxVersion) return "unsupported match file version";
    p.cycles = r.ranged(1, 9999999, "number of cycles");
    p.maxMoves = r.ranged(-1, 999999, "max moves");
    p.scoreThreshold = r.ranged(-1, 99999999, "score threshold");
    p.abortDuplicates = r.flag();
    p.countDuplicates = r.flag();
    p.logFile = r.text(256);
    p.pgnFile = r.text(256);
    r.i32();
    p.event = r.text(128);
    p.site = r.text(128);
    p.saveScoreDepth = r.flag();
    p.saveMainLine = r.flag();
    p.autoflag = r.flag();
    p.gameTimeoutMs = r.ranged(0, 999 * 60000, "game timeout");
    // The loop stops at the first failure instead of running n rounds of failing reads.
    const std::int32_t n = r.ranged(0, kMaxEngines, "number of engines");
    for (std::int32_t i = 0; r.ok && i < n; ++i) {
        EngineEntry e;
        const std::int32_t ev = r.i32();
        r.raw(&e.classId, 16);
        e.profileKey = r.text(1024);
        e.name = r.text(1024);
        const std::int32_t stateSize = r.ranged(0, kMaxState, "engine state size");
        // Checked before allocating, so a claimed size up to kMaxState cannot reserve memory the
        // file does not hold.
        if (r.ok && static_cast<std::size_t>(stateSize) > r.left()) r.fail("the file ends early");
        if (r.ok) {
            std::string st(static_cast<std::size_t>(stateSize), '\0');
            r.raw(st.data(), st.size());
            e.state = std::move(st);
        }
        for (auto& v : e.keptOptions) v = r.i32();
        e.distribution = r.ranged(0, 2, "book distribution");
        e.variation = r.i32();
        e.learningStrength = r.i32();
        e.bookPrioritySelect = r.i32();
        e.useEngineBooks = r.flag();
        e.useGuiBooks = r.flag();
        const std::int32_t books = r.ranged(0, kMaxBooks, "number of books");
        for (std::int32_t b = 0; r.ok && b < books; ++b) e.books.push_back(r.text(1024));
        e.unloadAfterGame = r.flag();
        // Engine records older than version 11 lack this field and keep the default.
        if (ev >= 11) e.movePrioritySelect = r.i32();
        d.engines.push_back(std::move(e));
    }
    p.startPositionsFile = r.text(255);
    p.pondering = r.flag();
    p.htmlDir = r.text(512);
    p.countAsDraw = r.flag();
    // Each newer version appended fields here: version 11 the pause, 12 the schedule type, 13 the
    // upload settings.
    if (version > 10) p.pauseMs = r.ranged(0, 360000000, "pause");
    if (version > 11) p.type = static_cast<ScheduleType>(r.ranged(0, 2, "match type"));
    if (version > 12) {
        p.ftpHost = r.text(128);
        p.ftpUser = r.text(100);
        p.ftpPassword = r.text(100);  // older files kept it here
        p.ftpPassive = r.flag();
        p.ftpRemoteDir = r.text(512);
        p.ftpMinDelayMs = r.ranged(0, 999000, "upload delay");
    }
    // Standings are sized to the engine count even when no results follow, so a file without
    // results still reads back with one tally per engine.
    d.standings.reset(n);
    if (version >= 14) {
        d.state = static_cast<MatchState>(r.ranged(0, 6, "match state"));
        if (d.state == MatchState::Paused) {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    d.standings.setHalfPoints(i, j, r.ranged(0, 1 << 30, "a result"));
            // This cycle count is used only to bound current below.
            const std::int64_t cycles = r.ranged(1, 9999999, "schedule cycles");
            r.ranged(n, n, "schedule engines");
            const std::int32_t current =
                r.ranged(0, std::numeric_limits<std::int32_t>::max(), "current game");
            // White and black of the current pairing, which are not needed when reading.
            r.i32();
            r.i32();
            // No schedule plays more than n*n games a cycle; a larger count is damage, and
            // taking it would let a few bytes fill memory with millions of finished games.
            const std::int64_t most = std::min<std::int64_t>(kMaxFinished, cycles * n * n);
            // Example: 3 cycles of 3 engines give most = 27, so a current of 30 fails before any
            // insertion.
            if (r.ok && current > most) r.fail("more games played than the schedule holds");
            // The main body records only how many games are done, so games 0..current-1 are marked
            // finished; the trailing section may replace this set.
            for (std::int32_t g = 0; r.ok && g < current; ++g)
                d.finished.insert(d.finished.end(), g);
        }
    }
    // Derived from the file name here; a trailing section, when present, overwrites it with the
    // stored flag.
    d.params.startPositionsPgn = looksLikePgn(d.params.startPositionsFile);
    // A file without the tag is a complete older-format file.
    if (r.ok && r.atTag(kExtensionTag)) getExtension(r, d);
    // Bytes left over after the main body or after the section count as damage.
    if (r.ok && r.left() != 0) r.fail("unexpected bytes at the end");
    if (!r.ok) return "damaged match file: " + r.why;
    out = std::move(d);
    return {};
}

// Refuses missing or oversized files before reading, then decodes the whole file at once; every
// error message is prefixed with the path.
std::string loadTnx(const std::filesystem::path& file, MatchDocument& doc) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot open " + file.string() + ": " + ec.message();
    if (size > kMaxFile) return file.string() + " is too large for a match file";
    std::ifstream in(file, std::ios::binary);
    // The buffer is sized from file_size, and a short read fails the whole load.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return "cannot read " + file.string();
    std::string error = decodeTnx(bytes, doc);
    // An empty result means success and is passed through without a prefix.
    return error.empty() ? error : file.string() + ": " + error;
}

// Encodes the whole match in memory, then hands the full byte string to writeFileAtomically.
Status saveTnx(const std::filesystem::path& file, const MatchDocument& doc) {
    return writeFileAtomically(file, encodeTnx(doc));
}

}  // namespace zw::tnx
