/*
 * Compiles an ECO source text into a keyed position-text file and supplies the key and checksum
 * that the compiled file relies on. compileEco reads the source line by line in a three-state
 * machine, plays each entry's moves from the start position and stores the entry's name under the
 * reached position's key. The source's checksum is kept in the compiled header, so an unchanged
 * source is not compiled again unless forced. textKeyOf is also the key under which the service
 * looks up ECO names and comments.
 */
#include "zw/folianto/eco.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "zw/folianto/game_text.h"

namespace zw::folianto {

namespace {

// Builds, at compile time, the 256-entry byte table of the reflected CRC-32 that crc32Update steps
// through one byte at a time.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = makeCrcTable();

// Stripping '\r' lets files with CRLF line ends read like LF files.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isTagLine(std::string_view s) {
    return s.size() >= 2 && s.front() == '[' && s.back() == ']';
}

// Returns the text between the first two quotes; with no closing quote, the rest of the line; with
// no quote at all, empty. For example, [Opening "Sicilian"] gives Sicilian.
std::string tagValue(std::string_view line) {
    const auto a = line.find('"');
    if (a == std::string_view::npos) return {};
    const auto b = line.find('"', a + 1);
    return std::string(line.substr(a + 1, b == std::string_view::npos ? std::string_view::npos
                                                                      : b - a - 1));
}

// Plays the space-separated moves of a line; false at an illegal move. "*" ends it.
bool playMoves(chess::ChessPosition& board, std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        const auto end = line.find_first_of(" \t", pos);
        std::string_view w = line.substr(pos, end == std::string_view::npos ? line.npos : end - pos);
        pos = end == std::string_view::npos ? line.size() : end;
        // Strips leading digits and dots: "12.e4" becomes "e4" and "12..." becomes empty, which is
        // then skipped.
        while (!w.empty() && ((w.front() >= '0' && w.front() <= '9') || w.front() == '.')) {
            // Move numbers ("12." and "12..."), but not castling written with zeros.
            if (w.starts_with("0-0")) break;
            w.remove_prefix(1);
        }
        if (w.empty()) continue;
        if (w == "*") return true;
        // Result words end no entry; they are passed over like move numbers.
        if (w == "1-0" || w == "0-1" || w == "1/2-1/2") continue;
        const auto m = moveOfText(board, w);
        if (!m || !playMove(board, *m)) return false;
    }
    return true;
}

// False when the file is missing or shorter than a header, so compileEco then rebuilds it.
bool readHeader(const std::filesystem::path& p, book::TEXTFILEHEADER* h) {
    std::ifstream in(p, std::ios::binary);
    return in && in.read(reinterpret_cast<char*>(h), sizeof *h) && in.gcount() == sizeof *h;
}

}  // namespace

// No inversion is done here; the caller chooses the starting value, so calls can be chained over
// several pieces of data.
std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Starts from 0xFFFFFFFF and hashes the path text. When stat succeeds, it then hashes the 4-byte
// size and the 8-byte modification time in nanoseconds. Either change makes a new checksum, and a
// source that cannot be stat'ed still gets a path-only value.
std::uint32_t ecoSourceChecksum(const std::filesystem::path& source) {
    const std::string text = source.string();
    std::uint32_t crc = crc32Update(
        0xFFFFFFFFu, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    struct stat st {};
    if (::stat(text.c_str(), &st) == 0) {
        // Sizes above 32 bits are truncated, so only the low 32 bits of the size enter the
        // checksum.
        const std::uint32_t size = static_cast<std::uint32_t>(st.st_size);
        const std::uint64_t mtime = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
        std::uint8_t buf[12];
        std::memcpy(buf, &size, 4);
        std::memcpy(buf + 4, &mtime, 8);
        crc = crc32Update(crc, buf);
    }
    return crc;
}

// key32 comes from the board. key16 XORs one table entry for each piece in both sides' lists, and
// the inclusive bound reads entries 0 through pieceCount of each list.
book::PositionKey textKeyOf(const chess::ChessPosition& board) {
    std::uint16_t k16 = 0;
    for (int side = 0; side < 2; ++side) {
        const std::uint8_t* list = board.pieceList(side);
        for (int i = 0; i <= board.pieceCount(side); ++i) {
            const int sq = list[i];
            k16 ^= chess::kKeyTable16[chess::pieceKeyIndex(sq, board.pieceAt(sq))];
        }
    }
    return {board.key32(), k16};
}

Status compileEco(const std::filesystem::path& source, const std::filesystem::path& compiled,
                  bool force) {
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "folianto: cannot read ECO source %s\n", source.c_str());
        return E_FAIL;
    }
    const std::uint32_t checksum = ecoSourceChecksum(source);
    book::TEXTFILEHEADER h{};
    // Skips the work when the compiled header carries the right magic and the same checksum. force
    // bypasses this, so the source is always recompiled.
    if (!force && readHeader(compiled, &h) && h.magic == book::kTextFileMagic &&
        static_cast<std::uint32_t>(h.checksum) == checksum)
        return S_OK;

    std::error_code ec;
    // Removes the old compiled file first, ignoring errors through ec, so the new file is written
    // from scratch.
    std::filesystem::remove(compiled, ec);
    book::CPositionTextFile out;
    Status s = out.openWrite(compiled.string());
    if (failed(s)) return s;

    enum class State { Between, Moves, Tags } state = State::Between;
    chess::ChessPosition board;
    std::string name;
    bool legal = true;
    int entries = 0;
    // Fails once more than kMaxEcoEntries entries are stored. When two entries reach the same
    // position, the first name is kept and later ones are skipped with success.
    auto store = [&]() -> Status {
        if (++entries > kMaxEcoEntries) return E_FAIL;
        const book::PositionKey k = textKeyOf(board);
        std::string existing;
        if (out.lookup(k.key32, k.key16, &existing)) return S_OK;  // the first name wins
        return out.setText(k.key32, k.key16, name);
    };
    std::string raw;
    while (succeeded(s) && std::getline(in, raw)) {
        // Lines are cut to 254 characters before trimming, so longer move lines lose their tail.
        if (raw.size() > 254) raw.resize(254);
        const std::string_view line = trim(raw);
        switch (state) {
            // Three entry forms are accepted: a quoted name line followed by move lines; tag
            // lines, a blank line, then moves; or "{name} moves" on one line, which is stored at
            // once without entering another state.
            case State::Between:
                // Lines shorter than 4 characters between entries are ignored.
                if (line.size() < 4) break;
                if (line.front() == '"' && line.back() == '"') {
                    name = std::string(line.substr(1, line.size() - 2));
                    board.reset();
                    legal = true;
                    state = State::Moves;
                } else if (isTagLine(line)) {
                    name = tagValue(line);
                    state = State::Tags;
                } else if (line.front() == '{') {
                    const auto close = line.find('}');
                    if (close == std::string_view::npos) break;
                    name = std::string(line.substr(1, close - 1));
                    board.reset();
                    if (playMoves(board, line.substr(close + 1))) s = store();
                }
                break;
            // Tag values are joined with spaces; for example, [ECO "B20"] then [Opening
            // "Sicilian"] gives the name "B20 Sicilian". A blank line then starts the moves.
            case State::Tags:
                if (isTagLine(line)) {
                    name += ' ';
                    name += tagValue(line);
                } else if (line.empty()) {
                    board.reset();
                    legal = true;
                    state = State::Moves;
                }
                break;
            // A blank line ends the entry. The entry is stored only when every move was legal, and
            // after an illegal move the remaining lines of the entry are not played.
            case State::Moves:
                if (line.empty()) {
                    if (legal) s = store();
                    state = State::Between;
                } else if (legal) {
                    legal = playMoves(board, line);
                }
                break;
        }
    }
    // Stores a last entry whose moves run to the end of the file with no closing blank line.
    if (succeeded(s) && state == State::Moves && legal) s = store();
    // On any failure the partial file is removed, so no half-written compiled file is left behind.
    if (failed(s)) {
        out.close();
        std::filesystem::remove(compiled, ec);
        return s;
    }
    // The checksum is written only after a full compile, so only a complete file can pass the
    // cache check in a later call.
    out.setChecksum(static_cast<std::int32_t>(checksum));
    return out.close();
}

}  // namespace zw::folianto
