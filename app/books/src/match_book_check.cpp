/*
 * Decides whether a match start should ask about books. It looks at the use flags and selection
 * values, either given directly or read from the settings of an engine profile. matchBookQuestion
 * turns the outcome into the question to ask, and gives an empty text for Fine.
 */
#include "zw/books/match_book_check.h"

#include <charconv>

#include "zw/folianto/selection.h"
#include "zw/settings/settings_root.h"

namespace zw::books {

namespace {

// Returns fallback when the key cannot be read, is empty, or is not a whole number. "15" gives 15;
// "15x" and "abc" give fallback.
int storedInt(const SettingsRoot& settings, const std::string& section, const char* key,
              int fallback) {
    std::string text;
    if (settings.readString(section, key, text) != S_OK || text.empty()) return fallback;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : fallback;
}

}  // namespace

// Engine books alone are always Fine. With GUI books the selection must have learningStrength of
// at least 100, variation at most 24 and distribution 1. For example, variation 25 gives
// WeakSelection.
MatchBookCheck checkBooksForMatch(int useFlags, const SelectionSettings& s) {
    if (!(useFlags & (kUseGuiBooks | kUseEngineBooks))) return MatchBookCheck::NoBooks;
    if ((useFlags & kUseGuiBooks) &&
        !(s.learningStrength > 99 && s.variation < 25 && s.distribution == 1))
        return MatchBookCheck::WeakSelection;
    return MatchBookCheck::Fine;
}

// The profile section is used only when it stores UserBook1; otherwise SETTINGS_SECTION is read.
// Values that are not stored fall back to SelectionParams defaults, and UseBook falls back to GUI
// books only.
MatchBookCheck checkBooksForMatch(const SettingsRoot& settings, const std::string& profileSection) {
    std::string first;
    const std::string section =
        !profileSection.empty() && settings.readString(profileSection, "UserBook1", first) == S_OK
            ? profileSection
            : std::string(SETTINGS_SECTION);
    const folianto::SelectionParams defaults;
    SelectionSettings s;
    s.variation = storedInt(settings, section, "BkVariation", defaults.variation);
    s.learningStrength =
        storedInt(settings, section, "BKLearningStrength", defaults.learningStrength);
    s.distribution = storedInt(settings, section, "BkDistribution", defaults.distribution);
    return checkBooksForMatch(storedInt(settings, section, "UseBook", kUseGuiBooks), s);
}

std::string matchBookQuestion(MatchBookCheck check) {
    switch (check) {
        case MatchBookCheck::NoBooks:
            return "No books are selected, are you sure you want to continue this match ?";
        case MatchBookCheck::WeakSelection:
            return "The book settings are not suited to a match: a Variation of 15, a Learning "
                   "strength of 100 and the distribution by learned scores are recommended.\n"
                   "Do you want to continue this match ?";
        case MatchBookCheck::Fine:
            break;
    }
    return {};
}

}  // namespace zw::books
