/*
 * Turns the variable definitions that an engine reports through IChessExtProp into editable
 * settings, and writes changes back. readSettings pairs each definition with its current value and
 * an editor kind from editorOf. settingError checks a typed value against that editor.
 * applySettings sends a batch of changes between the engine's start-update and finish-update
 * calls.
 */
#include "zw/enginedialogs/engine_settings.h"

#include <cstdlib>

#include "zw/ascii_text.h"

namespace zw::enginedialogs {

EditorKind editorOf(const VariableDefinition& d) {
    switch (d.kind) {
        case VariableKind::Action:
            return EditorKind::Button;
        case VariableKind::Filename:
            return EditorKind::File;
        case VariableKind::Directory:
            return EditorKind::Folder;
        case VariableKind::Integer:
            // Two choices stored as false then true, in any case, make a checkbox. The order
            // matters: true then false falls through to a combo.
            if (d.choices.size() == 2 && equalsIgnoreCase(d.choices[0].stored, "false") &&
                equalsIgnoreCase(d.choices[1].stored, "true"))
                return EditorKind::Check;
            if (d.hasChoices()) return EditorKind::Combo;
            // A ranged integer gets a spin box. An integer with neither choices nor a range is
            // free text.
            return d.range ? EditorKind::Spin : EditorKind::Text;
        case VariableKind::String:
            return d.hasChoices() ? EditorKind::Combo : EditorKind::Text;
        case VariableKind::Unknown:
            break;
    }
    return EditorKind::Text;
}

bool isChecked(const std::string& value) {
    return equalsIgnoreCase(value, "true") || value == "1";
}

std::vector<EngineSetting> readSettings(IChessExtProp* engine) {
    std::vector<EngineSetting> out;
    std::int32_t count = 0;
    if (!engine || failed(engine->get_VariableDefsCount(&count))) return out;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string text;
        // A definition that cannot be read is skipped, so the list can be shorter than count.
        if (failed(engine->get_VariableDefs(i, &text))) continue;
        const auto tab = text.find('\t');
        EngineSetting s;
        // Each definition reads as name, tab, definition. Without a tab, the whole text is the
        // name and the definition is parsed from an empty string.
        s.name = text.substr(0, tab);
        s.definition =
            VariableDefinition::parse(tab == std::string::npos ? "" : text.substr(tab + 1));
        s.editor = editorOf(s.definition);
        // A value that cannot be read becomes empty instead of dropping the setting.
        if (failed(engine->get_Variable(s.name.c_str(), &s.value))) s.value.clear();
        out.push_back(std::move(s));
    }
    return out;
}

std::string settingError(const EngineSetting& s, const std::string& value) {
    for (const char c : value)
        if (isControl(static_cast<unsigned char>(c)) && c != '\t')
            return s.name + ": line breaks and control characters are not allowed.";
    if (s.editor == EditorKind::Spin && s.definition.range) {
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        const auto [lo, hi] = *s.definition.range;
        // The whole text must parse as one number within lo..hi. "32x" leaves end on x, an empty
        // value is refused outright, and out-of-range numbers fail the bounds test.
        if (value.empty() || *end || v < lo || v > hi)
            return s.name + ": " + rangeErrorText(lo, hi);
    }
    return {};
}

Status applySettings(IChessExtProp* engine,
                     const std::vector<std::pair<std::string, std::string>>& changes) {
    if (!engine) return E_POINTER;
    if (changes.empty()) return S_OK;
    // An empty change list never opens the update bracket.
    if (const Status s = engine->StartVariablesUpdate(); failed(s)) return s;
    Status result = S_OK;
    for (const auto& [name, value] : changes) {
        result = engine->put_Variable(name.c_str(), value.c_str());
        // Stops at the first failed variable but still calls FinishVariablesUpdate. The failure is
        // returned in preference to the finish status.
        if (failed(result)) break;
    }
    const Status finish = engine->FinishVariablesUpdate();
    return failed(result) ? result : finish;
}

}  // namespace zw::enginedialogs
