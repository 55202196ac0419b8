#pragma once
// What the user is asked before an engine match starts (an Auto232 match too):
// a match without any book repeats the same games, and GUI books that choose
// without what they learned repeat the losses.
#include <string>

#include "zw/books/book_session.h"

namespace zw {
class SettingsRoot;
}

namespace zw::books {

enum class MatchBookCheck {
    Fine,
    NoBooks,        // neither GUI nor engine books are used
    WeakSelection,  // GUI books whose selection ignores learning
};

MatchBookCheck checkBooksForMatch(int useFlags, const SelectionSettings& selection);
// From an engine profile's stored book settings (its section when it names
// books, else "Settings"); missing values are the book manager's defaults.
MatchBookCheck checkBooksForMatch(const SettingsRoot& settings, const std::string& profileSection);

// The question for the user; empty for Fine.
std::string matchBookQuestion(MatchBookCheck check);

}  // namespace zw::books
