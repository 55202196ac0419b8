#pragma once
// Texts behind the book dialogs that need no widgets: the lines of "Update book
// moves", the visible columns of the book window, the questions before a match and
// the preview of a book file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/books/book_text.h"

namespace zw::folianto {
struct IZWFolianto;
}

namespace zw::books {

struct SelectionSettings;

// "%s priority=%d score=%d\n" per move of one book (its list index, as the
// manager's "bookpriority" names it; rows without that index count for every book).
std::string updateDialogText(const std::vector<BookMoveRow>& rows, int bookIndex);

// The user's lines, rebuilt as "move[ priority=N][ score=N]\n" (a leading "-"
// deletes the move): only words the manager reads as moves and numbers in range
// reach it. Empty lines are skipped. None, with the line and the reason in `error`,
// for anything else.
std::optional<std::string> readUpdateText(std::string_view text, std::string* error);

// The book window's visible columns as settings keep them: the hidden columns' bits.
std::uint32_t hiddenColumnsFromText(std::string_view text, int columns);
std::string hiddenColumnsText(std::uint32_t hidden);

// What to ask before an engine match starts; every question must be answered Yes.
std::vector<std::string> matchStartQuestions(int useFlags, const SelectionSettings& s);

// What the open dialog shows for a file, read through a manager of its own: the
// book's summary and its moves from the start position (at most `maxMoves`).
struct BookPreview {
    bool recognised = false;
    std::string summary;
    std::vector<std::string> firstMoves;
    std::string text() const;
};
BookPreview previewBook(folianto::IZWFolianto* scratch, const std::string& file, int maxMoves = 12);

}  // namespace zw::books
