#pragma once
// Text rules of engine profiles: value escapes, %name% variables, level inserts,
// quoted executable paths and choice lists.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/engine/engine_records.h"

namespace zw {

// A profile value stores a newline as \n, a carriage return as \r, a tab as \t and
// any other control character as \xHH. A backslash that would otherwise read as
// the start of one of these (followed by n, r, t, x or a backslash) is doubled, so
// every text reads back as it was written.
// Blanks and quotes at either end are written as \x20 and \x22: profile files trim
// the one and strip the other.
std::string escapeProfileText(std::string_view text);
std::string unescapeProfileText(std::string_view text);
// A variable name as a profile key: escaped as a value, and "=" (and a leading ";"
// or "[") as \xHH, so that any name can be stored.
std::string profileKeyText(std::string_view name);

// Replaces every %name% whose name `lookup` knows; other text, an unknown name and
// a lone % stay as they are.
std::string expandVariables(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view)>& lookup);

// Message-format inserts: %1 ... %99 (one or two digits) take inserts[n-1] when
// present, %% is a percent sign, anything else stays as written.
std::string formatInserts(std::string_view tmpl, const std::vector<std::string>& inserts);

// The twelve level inserts: depth1, depth2, time1, moves1, time2, moves2,
// time1/60, time1%60 (two digits), time2/60, time2%60 (two digits), moves1*2, moves2*2.
std::vector<std::string> levelInserts(const LEVEL& level);

// The template number for a level: the mode, except mode 1 without a second period
// (moves2 = 0 and time2 = 0), which uses 7.
int levelTemplateIndex(const LEVEL& level);

// An executable text that may be quoted: "path" rest -> path and the text after one
// blank; an unquoted text is all path.
struct SplitPath {
    std::string path;
    std::string parameters;
};
SplitPath splitQuotedPath(std::string_view text);

// A choice list "stored=shown|text|": items separated by bars, each either a stored
// value, '=' and its shown text, or one text that is both. Empty items are skipped.
struct ChoiceItem {
    std::string stored;
    std::string shown;
    friend bool operator==(const ChoiceItem&, const ChoiceItem&) = default;
};
std::vector<ChoiceItem> parseChoiceList(std::string_view list);

}  // namespace zw
