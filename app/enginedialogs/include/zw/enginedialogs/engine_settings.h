#pragma once
// An engine's variables as the advanced-settings dialog edits them: each
// definition picks an editor; changed values go back in one batch.
#include <string>
#include <utility>
#include <vector>

#include "zw/engine/engine_interfaces.h"
#include "zw/engineadapter/engine_variable.h"

namespace zw::enginedialogs {

enum class EditorKind { Spin, Check, Combo, Text, Button, File, Folder };

struct EngineSetting {
    std::string name;
    VariableDefinition definition;
    EditorKind editor = EditorKind::Text;
    std::string value;  // as the engine holds it
};

EditorKind editorOf(const VariableDefinition& definition);
// "true"/"1" (any case) for a check box.
bool isChecked(const std::string& value);

// The engine's variables in definition order; empty when it has none.
std::vector<EngineSetting> readSettings(IChessExtProp* engine);
// Why `value` cannot be stored; empty when it can.
std::string settingError(const EngineSetting& setting, const std::string& value);
// Puts the changed values in one update; a button is "pressed" by putting its
// name. Stops at the first refusal.
Status applySettings(IChessExtProp* engine,
                     const std::vector<std::pair<std::string, std::string>>& changes);

}  // namespace zw::enginedialogs
