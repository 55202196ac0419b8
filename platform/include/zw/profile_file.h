#pragma once
// Private-profile (INI) files with the Windows semantics that engine profiles,
// levels and templates were written for:
// - "[name]" starts a section; "key=value" lines belong to the section above them;
//   lines whose first non-blank character is ';' are comments; any other line (and
//   anything before the first section) is kept but has no meaning.
// - Section and key names compare case-insensitively (ASCII) and without their
//   surrounding blanks. The first occurrence wins: a later section of the same name
//   or a later line with the same key in that section is not seen by lookups.
// - Values are trimmed. getString/find also remove one pair of double quotes when
//   the trimmed value both starts and ends with one ("\"a b\"" reads as "a b",
//   "\"a\" b" stays as it is), as GetPrivateProfileString does; section() returns
//   the values unquoted as written, as a whole-section read does on Windows.
// - Writing changes only the lines it must: a key's first line is rewritten in place
//   (its text up to the value is kept), a new key goes after the section's last key
//   line, a new section goes to the end of the file. Every other byte of the file is
//   kept, including comments, the line endings of each line (CR LF or LF; new lines
//   take the file's first line ending) and a UTF-8 byte-order mark.
// - A missing file reads as empty. Saving is atomic: a temporary file in the same
//   folder, flushed to disk, renamed over the file.
//
// The file is parsed once per load; lookups use an index, so an object can be kept
// and read many times. Edits work on the loaded text and reach the disk on save().
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zw/file_identity.h"
#include "zw/status.h"

namespace zw {

class ProfileFile {
  public:
    ProfileFile() = default;
    // Does not read the file; call load().
    explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // Reads the file; a missing file reads as empty. On another failure (status from
    // errno) the loaded content stays as it was.
    Status load();
    // Loads again when the file on disk is not the one last loaded or saved (identity,
    // size, modification time): S_OK when reloaded, S_FALSE when unchanged. Reloading
    // drops unsaved edits.
    Status reloadIfChanged();
    Status save();
    bool modified() const { return modified_; }

    // The whole file as it would be saved; setText replaces it (and marks it modified).
    std::string text() const;
    void setText(std::string_view text);

    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    // The value's leading decimal number (sign allowed; 0 when it has none, clamped to
    // the int range); `fallback` only when the key is missing.
    int getInt(std::string_view section, std::string_view key, int fallback) const;
    bool hasSection(std::string_view section) const;
    // Section names in file order, each once, spelled as first written.
    std::vector<std::string> sections() const;
    // Key names of the section in file order, each once, spelled as first written.
    std::vector<std::string> keys(std::string_view section) const;
    // Every key line of the section in order (a repeated key appears again), values
    // trimmed but not unquoted.
    std::vector<std::pair<std::string, std::string>> section(std::string_view section) const;

    // E_INVALIDARG when a name is empty or the text cannot be stored as one line of
    // the file (line breaks anywhere, '=' in a key, ']' in a section name, a key
    // beginning with ';' or '[').
    Status setString(std::string_view section, std::string_view key, std::string_view value);
    Status setInt(std::string_view section, std::string_view key, int value) {
        return setString(section, key, std::to_string(value));
    }
    // Every line of the key in the section: true when there was one.
    bool removeKey(std::string_view section, std::string_view key);
    // Every section of that name with all its lines: true when there was one.
    bool removeSection(std::string_view section);

    // Read, change one value, write back: WritePrivateProfileString in one call.
    static Status writeValue(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view value);

  private:
    struct Line {
        std::string text;  // without its line ending
        std::string eol;   // "\n", "\r\n", or empty for a last line without one
    };
    struct Section {
        std::string name;
        std::size_t header;  // line of "[name]"
        std::size_t end;     // one past its last line
        std::vector<std::size_t> keyLines;
        std::unordered_map<std::string, std::size_t> firstKey;  // lower-case key -> line
    };
    void parse(std::string_view text);
    void reindex();
    const Section* firstSection(std::string_view name) const;
    std::optional<std::size_t> firstKeyLine(const Section& s, std::string_view key) const;
    std::string defaultEol() const;

    std::filesystem::path path_;
    std::string bom_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> firstSection_;  // lower-case name -> sections_
    bool modified_ = false;
    FileIdentity stamp_;
};

}  // namespace zw
