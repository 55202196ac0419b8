/*
 * Keeps an INI-style profile as a list of raw lines, so it can be edited and written back without
 * disturbing comments, spacing or line endings. parse splits text into lines, each with its own
 * terminator. reindex then rebuilds the per-section lookup tables, and every mutator edits lines_
 * and calls reindex afterwards, so indices held in sections_ stay valid only until the next edit.
 * Lookups fold names with asciiLowered and resolve to the first matching section and key. load and
 * save record a file stamp, which reloadIfChanged compares to decide whether to reread.
 */
#include "zw/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "zw/ascii_text.h"
#include "zw/atomic_file.h"
#include "zw/errno_status.h"
#include "zw/file_io.h"

namespace zw {
namespace fs = std::filesystem;

namespace {

// Stripped by parse and kept in bom_, so text() writes it back exactly when the input had it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Result of classify. Its views point into the line that was classified, so a ParsedLine must not
// outlive that string.
struct ParsedLine {
    enum Kind { Other, Header, Key } kind = Other;
    std::string_view name;       // section or key, trimmed
    std::string_view value;      // trimmed
    // Offset into the untrimmed line, past the '=' and any blanks after it. setString keeps
    // everything before this offset, so 'key =  old' becomes 'key =  new' with its spacing intact.
    std::size_t valueStart = 0;  // where the value's text begins in the line
};

// Blank lines and lines whose first nonblank character is ';' are Other. A header needs a closing
// bracket, and the last one is used, so '[a]b]' names 'a]b'. Any other line with '=' and a
// nonblank name before it is a Key, even when it sits outside a section.
ParsedLine classify(std::string_view line) {
    ParsedLine p;
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        const auto close = t.rfind(']');
        if (close == std::string_view::npos) return p;
        p.kind = ParsedLine::Header;
        p.name = trimmed(t.substr(1, close - 1));
        return p;
    }
    // Searched in the untrimmed line, so valueStart is an offset that can be applied to the stored
    // text.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return p;
    p.name = trimmed(line.substr(0, eq));
    if (p.name.empty()) return p;
    p.kind = ParsedLine::Key;
    std::size_t v = eq + 1;
    while (v < line.size() && isBlank(line[v])) ++v;
    p.valueStart = v;
    p.value = trimmed(line.substr(v));
    return p;
}

// Strips one pair of surrounding double quotes, so "x" in quotes reads as x, while a lone quote
// character stays as it is.
std::string_view unquoted(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// setString rejects these, so a value can never spill onto a second line.
bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// A missing file is not an error: it yields an empty document with an empty stamp, so a later save
// creates the file. Any other open failure, or a read failure, leaves the current contents and
// flags untouched.
Status ProfileFile::load() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return errnoStatus("profile file", "cannot open", path_);
        parse({});
        modified_ = false;
        stamp_ = FileIdentity{};
        return S_OK;
    }
    // Taken before reading: a change made while we read shows up as a changed stamp.
    struct stat st {};
    const FileIdentity before = ::fstat(fd, &st) == 0 ? FileIdentity::of(st) : FileIdentity{};
    std::string data;
    if (!readAll(fd, data)) {
        const Status s = errnoStatus("profile file", "read failed", path_);
        ::close(fd);
        return s;
    }
    ::close(fd);
    parse(data);
    modified_ = false;
    stamp_ = before;
    return S_OK;
}

// Returns S_FALSE without touching the document while the file's identity equals the stamp.
// Otherwise it rereads the file, discarding unsaved edits.
Status ProfileFile::reloadIfChanged() {
    if (FileIdentity::of(path_) == stamp_) return S_FALSE;
    return load();
}

// Writes through writeFileAtomically. Only on success does it clear modified_ and refresh the
// stamp, so a failed save leaves the document marked as changed.
Status ProfileFile::save() {
    fs::path target = path_;
    std::error_code ec;
    if (fs::is_symlink(path_, ec)) {
        // Replace the file the link points to, not the link.
        if (auto resolved = fs::canonical(path_, ec); !ec) target = resolved;
    }
    if (Status s = writeFileAtomically(target, text()); failed(s)) return s;
    modified_ = false;
    // The stamp is taken after writing, so this object's own save is not later seen as an outside
    // change.
    stamp_ = FileIdentity::of(path_);
    return S_OK;
}

// Concatenates bom_ and each line with its own terminator. For text that came from parse and was
// not edited, this reproduces the input byte for byte.
std::string ProfileFile::text() const {
    std::string out = bom_;
    for (const auto& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

void ProfileFile::setText(std::string_view text) {
    parse(text);
    modified_ = true;
}

// Splits only on '\n'. A '\r' just before it moves into eol, and a final line with no newline
// keeps an empty eol. For example, "a\r\nb" gives line 'a' with "\r\n" and line 'b' with "".
void ProfileFile::parse(std::string_view text) {
    bom_.clear();
    lines_.clear();
    if (text.starts_with(kBom)) {
        bom_ = kBom;
        text.remove_prefix(kBom.size());
    }
    while (!text.empty()) {
        const auto nl = text.find('\n');
        Line l;
        if (nl == std::string_view::npos) {
            l.text = text;
            text = {};
        } else {
            std::string_view body = text.substr(0, nl);
            if (body.ends_with('\r')) {
                body.remove_suffix(1);
                l.eol = "\r\n";
            } else {
                l.eol = "\n";
            }
            l.text = body;
            text.remove_prefix(nl + 1);
        }
        lines_.push_back(std::move(l));
    }
    reindex();
}

// Rebuilds the indexes from scratch. Each section spans from its header to the next header, or to
// the end of lines_. It records every key line and, per folded key name, the first such line. Key
// lines before the first header are left out of every index, so find and setString never see them.
void ProfileFile::reindex() {
    sections_.clear();
    firstSection_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = classify(lines_[i].text);
        if (p.kind == ParsedLine::Header) {
            if (!sections_.empty()) sections_.back().end = i;
            // emplace leaves an existing entry in place, so a repeated section name maps to its
            // first header; sections() relies on this.
            firstSection_.emplace(asciiLowered(p.name), sections_.size());
            sections_.push_back(Section{std::string(p.name), i, lines_.size(), {}, {}});
        } else if (p.kind == ParsedLine::Key && !sections_.empty()) {
            Section& s = sections_.back();
            s.firstKey.emplace(asciiLowered(p.name), i);
            s.keyLines.push_back(i);
        }
    }
}

// Returns a pointer into sections_, valid only until the next call that reindexes.
const ProfileFile::Section* ProfileFile::firstSection(std::string_view name) const {
    const auto it = firstSection_.find(asciiLowered(trimmed(name)));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::size_t> ProfileFile::firstKeyLine(const Section& s, std::string_view key) const {
    const auto it = s.firstKey.find(asciiLowered(trimmed(key)));
    if (it == s.firstKey.end()) return std::nullopt;
    return it->second;
}

// Takes the terminator of the first line that has one, so edits to a CRLF file add CRLF lines. A
// text with no newline at all gets "\n".
std::string ProfileFile::defaultEol() const {
    for (const auto& l : lines_)
        if (!l.eol.empty()) return l.eol;
    return "\n";
}

// Only the first matching section and its first matching key are consulted; later duplicates of
// either are never read. The value is trimmed and then unquoted.
std::optional<std::string> ProfileFile::find(std::string_view section, std::string_view key) const {
    const Section* s = firstSection(section);
    if (!s) return std::nullopt;
    const auto line = firstKeyLine(*s, key);
    if (!line) return std::nullopt;
    return std::string(unquoted(classify(lines_[*line].text).value));
}

std::string ProfileFile::getString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    auto v = find(section, key);
    return v ? std::move(*v) : std::string(fallback);
}

// Reads an optional sign and the leading decimal digits, ignores anything after them, and clamps
// to the int range. '12px' gives 12 and 'abc' gives 0. '99999999999' stops once past INT_MAX + 1
// and returns INT_MAX. '-2147483648' reaches exactly INT_MAX + 1, is negated and returns INT_MIN.
int ProfileFile::getInt(std::string_view section, std::string_view key, int fallback) const {
    const auto v = find(section, key);
    if (!v) return fallback;
    std::string_view t = trimmed(*v);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    long long n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Stopping here keeps n far from long long overflow however many digits follow, while
        // still letting INT_MIN be formed by negation.
        if (n > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

bool ProfileFile::hasSection(std::string_view section) const {
    return firstSection(section);
}

// Lists each distinct section name once, in file order, with the spelling of its first header;
// later duplicates fail the index check.
std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (firstSection_.at(asciiLowered(sections_[i].name)) == i)
            out.push_back(sections_[i].name);
    return out;
}

// Applies the same first-occurrence filtering to keys within the first matching section.
std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = firstSection(section);
    if (!s) return out;
    for (std::size_t line : s->keyLines) {
        const ParsedLine p = classify(lines_[line].text);
        if (s->firstKey.at(asciiLowered(p.name)) == line) out.emplace_back(p.name);
    }
    return out;
}

// Unlike find, returns every key line including duplicates, with values trimmed but not unquoted.
std::vector<std::pair<std::string, std::string>> ProfileFile::section(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = firstSection(section);
    if (!s) return out;
    for (std::size_t line : s->keyLines) {
        const ParsedLine p = classify(lines_[line].text);
        out.emplace_back(std::string(p.name), std::string(p.value));
    }
    return out;
}

// Rejects anything that would not read back as the same section and key: line breaks, an empty
// name, ']' in a section, or a key that contains '=' or starts with ';' or '['. Rejected calls
// change nothing.
Status ProfileFile::setString(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return E_INVALIDARG;
    section = trimmed(section);
    key = trimmed(key);
    if (section.empty() || key.empty() || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return E_INVALIDARG;

    const std::string eol = defaultEol();
    if (const Section* s = firstSection(section)) {
        if (const auto line = firstKeyLine(*s, key)) {
            Line& l = lines_[*line];
            // Replaces everything after the '=' and the blanks that follow it, so the key's
            // spelling and the spacing before the value are kept.
            l.text = l.text.substr(0, classify(l.text).valueStart) + std::string(value);
        } else {
            // New keys go right after the section's last key line, or after its header when it has
            // none, so comments and blank lines trailing the section stay below them.
            const std::size_t after = s->keyLines.empty() ? s->header : s->keyLines.back();
            // That line may be the last in the file with no terminator; without one, the new key
            // would be glued onto it.
            if (lines_[after].eol.empty()) lines_[after].eol = eol;
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                          Line{std::string(key) + "=" + std::string(value), eol});
        }
    } else {
        // A new section is appended at the end, separated by a blank line unless the last line is
        // already blank.
        if (!lines_.empty()) {
            if (lines_.back().eol.empty()) lines_.back().eol = eol;
            if (!trimmed(lines_.back().text).empty()) lines_.push_back(Line{"", eol});
        }
        lines_.push_back(Line{"[" + std::string(section) + "]", eol});
        lines_.push_back(Line{std::string(key) + "=" + std::string(value), eol});
    }
    reindex();
    modified_ = true;
    return S_OK;
}

// Removes every line in the first matching section whose key folds to the same name, not just the
// first. Walking keyLines from the back means each erase only shifts lines that are no longer
// needed. s stays valid because only lines_ changes until reindex runs.
bool ProfileFile::removeKey(std::string_view section, std::string_view key) {
    const Section* s = firstSection(section);
    if (!s) return false;
    const std::string lowered = asciiLowered(trimmed(key));
    bool removed = false;
    for (auto it = s->keyLines.rbegin(); it != s->keyLines.rend(); ++it) {
        if (asciiLowered(classify(lines_[*it].text).name) != lowered) continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
        removed = true;
    }
    if (removed) {
        reindex();
        modified_ = true;
    }
    return removed;
}

// Deletes every section with this name, from its header through the line before the next header,
// including any comments inside it. Going from the last section backward keeps the recorded
// indices of earlier sections valid while lines are erased.
bool ProfileFile::removeSection(std::string_view section) {
    const std::string lowered = asciiLowered(trimmed(section));
    bool removed = false;
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (asciiLowered(it->name) != lowered) continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(it->end));
        removed = true;
    }
    if (removed) {
        reindex();
        modified_ = true;
    }
    return removed;
}

// One-shot update. A missing file is created holding just this entry, and any failure in load,
// validation or writing is returned before the file is touched.
Status ProfileFile::writeValue(const fs::path& path, std::string_view section, std::string_view key,
                               std::string_view value) {
    ProfileFile f(path);
    if (Status s = f.load(); failed(s)) return s;
    if (Status s = f.setString(section, key, value); failed(s)) return s;
    return f.save();
}

}  // namespace zw
