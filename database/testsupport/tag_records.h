#pragma once
// Test and benchmark helper: binary game records made from PGN tag sections, with no
// moves. Not the importer (that goes through the game object); it only fills
// databases with realistic searchable records.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw::tavx::testsupport {

struct TagSection {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string get(std::string_view name) const;  // the last value, or ""
};

// Splits PGN text into games and reads each game's tag section.
std::vector<TagSection> readTagSections(std::string_view pgn);
std::vector<TagSection> readTagSectionsFromFile(const std::string& path);

struct RecordSpec {
    std::string white, black, event, opening, site, round;
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0, time = 0;
    int result = 0;
    std::vector<std::uint8_t> extra;  // further bytes appended (e.g. more chunks)
};

std::vector<std::uint8_t> makeRecord(const RecordSpec& spec);
RecordSpec specFromTags(const TagSection& tags);
inline std::vector<std::uint8_t> makeTagOnlyRecord(const TagSection& tags) {
    return makeRecord(specFromTags(tags));
}

}  // namespace zw::tavx::testsupport
