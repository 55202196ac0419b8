#pragma once
// An engine's own adjustable variables and their definitions.
//
// A definition is a type name with optional arguments in parentheses:
//   Integer(1-64)                 number with a range
//   Integer(false|true)           choice list (also String(a|b|c))
//   String, Integer               free text
//   Filename, Directory(Caption)  text with a browse button and its caption
//   Action                        push button, sent at once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/engineadapter/profile_text.h"

namespace zw {

enum class VariableKind { Integer, String, Filename, Directory, Action, Unknown };

struct VariableDefinition {
    VariableKind kind = VariableKind::Unknown;
    std::string typeName;                      // as written
    std::optional<std::pair<int, int>> range;  // Integer(min-max)
    std::vector<ChoiceItem> choices;           // Integer(a|b) / String(a|b)
    std::string caption;                       // Filename(...) / Directory(...)

    static VariableDefinition parse(std::string_view definition);

    bool hasChoices() const { return !choices.empty(); }
    bool inRange(std::string_view value) const;
    // The value a variable takes when none is stored: the first choice, the lower
    // bound of a range, otherwise empty.
    std::string defaultValue() const;
};

// The message shown when an integer is out of range.
std::string rangeErrorText(int low, int high);

struct EngineVariable {
    std::string name;
    std::string value;
    std::string defaultValue;
    bool changed = false;  // to be stored by the next save
    bool sent = false;     // the engine has the current value
    bool noSend = false;   // never sent to the engine (Varmap)
    std::string command;   // template with %name% inserts; empty = protocol default
    std::string definition;

    VariableKind kind() const { return VariableDefinition::parse(definition).kind; }
    bool isAction() const { return kind() == VariableKind::Action; }
};

}  // namespace zw
