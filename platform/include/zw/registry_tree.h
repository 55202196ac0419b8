#pragma once
// The in-memory form of one registry file and its text format.
//
// File format (UTF-8 text, one item per line, '\n' line ends):
//
//   ZWREG 1
//   [Software\Velmora\Zugwerk 6.0\Settings]
//   @=string:"default value of the key"
//   "Name"=dword:0000002A
//   "Blob"=binary:00ff7f
//   END
//
// - The first line is "ZWREG 1" and the last "END"; a file without them is
//   corrupt (this catches empty and truncated files).
// - "[path]" opens a key; the path is written as on Windows, segments joined by
//   a backslash. In key names the bytes '%', 0x00-0x1F and 0x7F are written %XX.
//   Every key is written, also keys without values.
// - A value line is name=type:data. The name is @ for the key's default value,
//   else a quoted string. Quoted strings escape \\, \", \n, \r, \t and other
//   bytes 0x00-0x1F and 0x7F as \xHH; other bytes are kept as they are.
//   Types: string:"quoted", dword:8 hex digits, binary:2 hex digits per byte.
// - Lines starting with '#' and blank lines are ignored (and not kept when the
//   file is rewritten).
//
// Key and value names compare case-insensitively (ASCII letters); the case in
// which a name was first written is kept.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zw {

using Bytes = std::vector<std::uint8_t>;

// A value: string (REG_SZ), 32-bit number (REG_DWORD) or bytes (REG_BINARY).
using RegValue = std::variant<std::string, std::uint32_t, Bytes>;

// ASCII case folding used for key and value names.
std::string foldCase(std::string_view name);

// Splits a "A\\B\\C" key path into its segments; empty segments are skipped.
std::vector<std::string> splitKeyPath(std::string_view path);

class RegNode {
  public:
    struct NamedValue {
        std::string name;  // as first written
        RegValue value;
        friend bool operator==(const NamedValue&, const NamedValue&) = default;
    };

    RegNode() = default;
    explicit RegNode(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // Key paths relative to this key, segments separated by backslashes.
    const RegNode* find(std::string_view path) const;
    RegNode* find(std::string_view path);
    RegNode& ensure(std::string_view path);
    // Removes the key at path with everything below it; false when it does not exist.
    bool remove(std::string_view path);

    // Values; the empty name is the key's default value.
    const RegValue* value(std::string_view name) const;
    void setValue(std::string_view name, RegValue value);
    bool removeValue(std::string_view name);

    // Keyed by folded name, so iteration runs in case-insensitive order.
    const std::map<std::string, RegNode>& children() const { return children_; }
    const std::map<std::string, NamedValue>& values() const { return values_; }

    friend bool operator==(const RegNode&, const RegNode&) = default;

  private:
    RegNode* child(std::string_view segment);
    const RegNode* child(std::string_view segment) const;

    std::string name_;
    std::map<std::string, RegNode> children_;
    std::map<std::string, NamedValue> values_;
};

std::string serializeRegistry(const RegNode& root);
// Parses a whole file; on failure returns false with a message naming the line.
bool parseRegistry(std::string_view text, RegNode& root, std::string& error);

}  // namespace zw
