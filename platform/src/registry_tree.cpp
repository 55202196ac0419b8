/*
 * Holds the in-memory registry tree and converts it to and from a text hive format. Each RegNode
 * keeps children and values in maps keyed by the ASCII-lowered name while storing the first
 * spelling used, so lookups ignore case but output keeps the original case. serializeRegistry
 * walks the tree depth first, writing a '[path]' header per key followed by typed value lines,
 * between a magic line and an END line. parseRegistry reads that format back, building keys with
 * ensure and values with parseValueLine, and empties the tree on any error.
 */
#include "zw/registry_tree.h"

#include <cstdio>
#include <utility>

#include "zw/ascii_text.h"

namespace zw {

std::string foldCase(std::string_view name) {
    return asciiLowered(name);
}

// Splits on backslashes and drops empty pieces, so "\a\\b\" gives {a, b} and an empty path gives
// no parts. Testing start <= size lets the last piece be taken when no separator follows it.
std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

RegNode* RegNode::child(std::string_view segment) {
    auto it = children_.find(foldCase(segment));
    return it == children_.end() ? nullptr : &it->second;
}

const RegNode* RegNode::child(std::string_view segment) const {
    auto it = children_.find(foldCase(segment));
    return it == children_.end() ? nullptr : &it->second;
}

const RegNode* RegNode::find(std::string_view path) const {
    const RegNode* node = this;
    for (const auto& seg : splitKeyPath(path))
        if (!(node = node->child(seg))) return nullptr;
    return node;
}

// Shares the const lookup and casts the result back; this overload is only reachable on a
// non-const node.
RegNode* RegNode::find(std::string_view path) {
    return const_cast<RegNode*>(std::as_const(*this).find(path));
}

// Creates missing segments and returns the last node, or this node for an empty path. try_emplace
// leaves an existing child untouched, so its stored name keeps its first spelling.
RegNode& RegNode::ensure(std::string_view path) {
    RegNode* node = this;
    for (auto& seg : splitKeyPath(path)) {
        auto [it, inserted] = node->children_.try_emplace(foldCase(seg), seg);
        node = &it->second;
    }
    return *node;
}

// Only the final segment is erased, together with everything beneath it. A missing intermediate
// segment or an empty path returns false.
bool RegNode::remove(std::string_view path) {
    auto parts = splitKeyPath(path);
    if (parts.empty()) return false;
    RegNode* parent = this;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        if (!(parent = parent->child(parts[i]))) return false;
    return parent->children_.erase(foldCase(parts.back())) > 0;
}

const RegValue* RegNode::value(std::string_view name) const {
    auto it = values_.find(foldCase(name));
    return it == values_.end() ? nullptr : &it->second.value;
}

// An existing entry keeps its stored name and only takes the new value, so setting 'count' after
// 'Count' still writes out as 'Count'.
void RegNode::setValue(std::string_view name, RegValue value) {
    auto [it, inserted] = values_.try_emplace(foldCase(name), NamedValue{std::string(name), {}});
    it->second.value = std::move(value);
}

bool RegNode::removeValue(std::string_view name) {
    return values_.erase(foldCase(name)) > 0;
}

namespace {

constexpr std::string_view kMagic = "ZWREG 1";
constexpr std::string_view kEnd = "END";
// '%' and control bytes become '%' plus two hex digits, which keeps each header on one line and
// lets unescapeKeyName invert the encoding. Backslashes need no escape, since node names come from
// split paths and cannot contain one.
std::string escapeKeyName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || isControl(c)) {
            out += '%';
            appendHexByte(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

// Escapes backslash, quote, newline, carriage return and tab by letter, and other control bytes as
// \x plus two hex digits; readQuoted undoes exactly these.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (isControl(c)) {
                    out += "\\x";
                    appendHexByte(out, c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

// Values are written before children, and every key gets a header even when it has no values, so
// empty keys survive a round trip. An empty name is written as @. A dword is eight uppercase hex
// digits, so 255 becomes dword:000000FF; binary data is two hex digits per byte.
void writeKey(std::string& out, const RegNode& node, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [folded, nv] : node.values()) {
        out += nv.name.empty() ? std::string("@") : quote(nv.name);
        out += '=';
        if (auto* s = std::get_if<std::string>(&nv.value)) {
            out += "string:";
            out += quote(*s);
        } else if (auto* d = std::get_if<std::uint32_t>(&nv.value)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08X", static_cast<unsigned>(*d));
            out += buf;
        } else {
            out += "binary:";
            for (auto b : std::get<Bytes>(nv.value)) appendHexByte(out, b);
        }
        out += '\n';
    }
    for (const auto& [folded, child] : node.children()) {
        const std::string name = escapeKeyName(child.name());
        writeKey(out, child, path.empty() ? name : path + '\\' + name);
    }
}

bool hexByte(std::string_view s, std::size_t pos, unsigned char& out) {
    if (pos + 2 > s.size()) return false;
    const int hi = hexValue(s[pos]), lo = hexValue(s[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<unsigned char>(hi * 16 + lo);
    return true;
}

// Rejects raw control bytes, bad escapes, an escaped separator and an empty result, so a header
// with two separators in a row fails as a bad key name.
bool unescapeKeyName(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            if (isControl(static_cast<unsigned char>(s[i]))) return false;
            out += s[i];
            continue;
        }
        unsigned char c;
        if (!hexByte(s, i + 1, c) || c == '\\') return false;  // a separator is never a name byte
        out += static_cast<char>(c);
        i += 2;
    }
    return !out.empty();
}

// Reads a quoted string at s[pos]; pos ends after the closing quote.
bool readQuoted(std::string_view s, std::size_t& pos, std::string& out) {
    // Any other escape letter, a truncated \x, or a missing closing quote returns false; out may
    // then hold a partial string.
    out.clear();
    if (pos >= s.size() || s[pos] != '"') return false;
    for (++pos; pos < s.size(); ++pos) {
        const char ch = s[pos];
        if (ch == '"') {
            ++pos;
            return true;
        }
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++pos >= s.size()) return false;
        switch (s[pos]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                unsigned char c;
                if (!hexByte(s, pos + 1, c)) return false;
                out += static_cast<char>(c);
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// Expects @ or a quoted name, then '=' with no spaces, then a type tag. A string must end exactly
// at its closing quote. A dword needs exactly eight hex digits, so dword:0000000A gives 10. Binary
// needs an even number of hex digits, and none at all gives an empty value.
bool parseValueLine(std::string_view line, RegNode& key) {
    std::size_t pos = 0;
    std::string name;
    if (line.starts_with('@')) {
        pos = 1;
    } else if (!readQuoted(line, pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    const std::string_view rest = line.substr(pos + 1);
    if (rest.starts_with("string:")) {
        std::size_t p = 7;
        std::string text;
        if (!readQuoted(rest, p, text) || p != rest.size()) return false;
        key.setValue(name, std::move(text));
    } else if (rest.starts_with("dword:")) {
        const std::string_view digits = rest.substr(6);
        if (digits.size() != 8) return false;
        std::uint32_t v = 0;
        for (char c : digits) {
            const int h = hexValue(c);
            if (h < 0) return false;
            // Eight digits of four bits each fill exactly 32 bits, so the shift cannot overflow.
            v = (v << 4) | static_cast<std::uint32_t>(h);
        }
        key.setValue(name, v);
    } else if (rest.starts_with("binary:")) {
        const std::string_view digits = rest.substr(7);
        if (digits.size() % 2) return false;
        Bytes bytes;
        bytes.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            unsigned char c;
            if (!hexByte(digits, i, c)) return false;
            bytes.push_back(c);
        }
        key.setValue(name, std::move(bytes));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The root gets an empty '[]' header only when it has values of its own; otherwise its children
// are written as top-level paths.
std::string serializeRegistry(const RegNode& root) {
    std::string out(kMagic);
    out += '\n';
    if (!root.values().empty())
        writeKey(out, root, "");
    else
        for (const auto& [folded, child] : root.children())
            writeKey(out, child, escapeKeyName(child.name()));
    out += kEnd;
    out += '\n';
    return out;
}

// The magic line must be the very first line, with no blank or comment before it. After it, blank
// lines and lines starting with # are skipped, and after END only empty lines may follow. Lines
// are split only on '\n', so a trailing '\r' stays part of the line and fails the exact
// comparisons.
bool parseRegistry(std::string_view text, RegNode& root, std::string& error) {
    root = RegNode();
    RegNode* key = nullptr;
    std::size_t lineNo = 0;
    bool sawMagic = false, sawEnd = false;
    // Any error clears root, so callers never see a partly built tree. lineNo is 1-based.
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        root = RegNode();
        return false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (sawEnd) {
            if (!line.empty()) return fail("text after END");
            continue;
        }
        if (!sawMagic) {
            if (line != kMagic) return fail("not a registry file (no ZWREG 1 header)");
            sawMagic = true;
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        if (line == kEnd) {
            sawEnd = true;
            continue;
        }
        if (line.starts_with('[')) {
            if (!line.ends_with(']') || line.size() < 2) return fail("unterminated key header");
            const std::string_view path = line.substr(1, line.size() - 2);
            // Each header starts again from the root, so keys may appear in any order and a
            // repeated header adds to the same key; '[]' selects the root itself.
            key = &root;
            if (path.empty()) continue;
            std::size_t start = 0;
            while (start <= path.size()) {
                std::size_t end = path.find('\\', start);
                if (end == std::string_view::npos) end = path.size();
                std::string seg;
                if (!unescapeKeyName(path.substr(start, end - start), seg))
                    return fail("bad key name");
                key = &key->ensure(seg);
                start = end + 1;
            }
            continue;
        }
        if (!key) return fail("value outside a key");
        if (!parseValueLine(line, *key)) return fail("malformed value line");
    }
    // Empty input is reported as an empty file rather than as a missing header.
    if (!sawMagic) return fail("empty file");
    if (!sawEnd) return fail("truncated file (no END line)");
    return true;
}

}  // namespace zw
