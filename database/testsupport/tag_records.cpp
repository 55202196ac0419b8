/*
 * Builds binary game records with no moves from the tag sections of PGN text. readTagSections
 * groups consecutive lines that start with '[' into one TagSection per game. specFromTags turns
 * the tags into a RecordSpec, parsing the date and result on the way. makeRecord writes the spec
 * as chunks, each headed by a little-endian 16-bit id and a 16-bit length that counts that 4-byte
 * header.
 */
#include "tag_records.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zw::tavx::testsupport {
namespace {

// Writes the low byte first; bits above 16 are dropped.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void textChunk(std::vector<std::uint8_t>& out, unsigned id, std::string_view prefix,
               std::string_view text) {
    // Cutting the text at 1000 bytes keeps the chunk length well inside 16 bits.
    if (text.size() > 1000) text = text.substr(0, 1000);
    put16(out, id);
    // The length covers the header, prefix, text and NUL; a 1-byte prefix with 7 bytes of text
    // gives 4+1+7+1 = 13.
    put16(out, static_cast<unsigned>(4 + prefix.size() + text.size() + 1));
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The name ends at the first space or quote. A backslash makes the next character literal, and an
// unclosed value runs to the end of the line. Returns false when there is no quote or the name is
// empty.
bool readTag(std::string_view line, std::string& name, std::string& value) {
    std::size_t i = line.find('[');
    if (i == std::string_view::npos) return false;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '"') ++i;
    name = std::string(line.substr(start, i - start));
    i = line.find('"', i);
    if (i == std::string_view::npos || name.empty()) return false;
    value.clear();
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    return true;
}

}  // namespace

std::string TagSection::get(std::string_view name) const {
    std::string v;
    // Later duplicates overwrite earlier ones, so the last value wins; a missing tag gives "".
    for (const auto& [n, value] : tags)
        if (n == name) v = value;
    return v;
}

std::vector<TagSection> readTagSections(std::string_view pgn) {
    std::vector<TagSection> games;
    bool inTags = false;
    std::size_t pos = 0;
    while (pos < pgn.size()) {
        std::size_t end = pgn.find('\n', pos);
        if (end == std::string_view::npos) end = pgn.size();
        std::string_view line = pgn.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            // A blank line closes the section, so the next tag line starts a new game.
            inTags = false;
            continue;
        }
        line.remove_prefix(first);
        if (line[0] == '[') {
            // Only a tag line after a blank or non-tag line opens a new section, even if readTag
            // then rejects it.
            if (!inTags) games.emplace_back();
            inTags = true;
            std::string name, value;
            if (readTag(line, name, value)) games.back().tags.emplace_back(name, value);
        } else {
            inTags = false;
        }
    }
    return games;
}

std::vector<TagSection> readTagSectionsFromFile(const std::string& path) {
    // A file that cannot be opened reads as empty text and yields no sections.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return readTagSections(ss.str());
}

RecordSpec specFromTags(const TagSection& tags) {
    RecordSpec s;
    s.white = tags.get("White");
    s.black = tags.get("Black");
    s.event = tags.get("Event");
    s.site = tags.get("Site");
    s.round = tags.get("Round");
    for (const auto& [name, value] : tags.tags)
        if (name == "ECO" || name == "NIC" || name == "Opening") s.opening = value;
    const std::string date = tags.get("Date");
    unsigned parts[3] = {0, 0, 0};
    std::size_t p = 0;
    for (int k = 0; k < 3 && p <= date.size(); ++k) {
        parts[k] = static_cast<unsigned>(std::strtoul(date.c_str() + p, nullptr, 10));
        const std::size_t dot = date.find('.', p);
        if (dot == std::string::npos) break;
        p = dot + 1;
    }
    // Out-of-range values become 0 rather than being truncated.
    s.year = static_cast<std::uint16_t>(parts[0] > 0xFFFF ? 0 : parts[0]);
    s.month = static_cast<std::uint8_t>(parts[1] > 12 ? 0 : parts[1]);
    s.day = static_cast<std::uint8_t>(parts[2] > 31 ? 0 : parts[2]);
    const std::string r = tags.get("Result");
    // Any other result, such as "*", is stored as 0.
    s.result = r == "1-0" ? 1 : r == "0-1" ? 2 : r == "1/2-1/2" ? 3 : 0;
    return s;
}

std::vector<std::uint8_t> makeRecord(const RecordSpec& s) {
    std::vector<std::uint8_t> out;
    // The two 1001 chunks differ only by a one-byte prefix, 0 or 1.
    textChunk(out, 1001, std::string_view("\0", 1), s.white);
    textChunk(out, 1001, std::string_view("\1", 1), s.black);
    textChunk(out, 1002, {}, "");
    textChunk(out, 1004, {}, s.opening);
    textChunk(out, 1005, {}, s.event);
    textChunk(out, 1014, {}, s.site);
    textChunk(out, 1015, {}, s.round);
    // 4 header bytes plus day, month, year and time give a length of 10.
    put16(out, 1003);
    put16(out, 10);
    out.push_back(s.day);
    out.push_back(s.month);
    put16(out, s.year);
    put16(out, s.time);
    // Move record, format 2, standard start, no elements.
    put16(out, 1011);
    put16(out, 4 + 7);
    const std::uint8_t moves[7] = {static_cast<std::uint8_t>(s.result), 0, 0, 0, 0, 0, 2};
    out.insert(out.end(), moves, moves + 7);
    // Header plus two zero 16-bit words gives a length of 8.
    put16(out, 1009);
    put16(out, 8);
    put16(out, 0);
    put16(out, 0);
    // The extra bytes get no header of their own, so the caller supplies whole chunks.
    out.insert(out.end(), s.extra.begin(), s.extra.end());
    return out;
}

}  // namespace zw::tavx::testsupport
