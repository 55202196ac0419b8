// The texts of the book dialogs: the user's "Update book moves" lines, the
// column settings and the questions before a match.
#include "zw/books/book_update.h"

#include <gtest/gtest.h>

#include "zw/books/book_session.h"

namespace zw::books {
namespace {

// Checks the plain-text rules of the book dialogs without any window. The update reader accepts or
// refuses the "Update book moves" lines. The dialog writer lists one book's moves in that same
// form. The hidden-column mask round-trips through text, and the pre-match check turns use flags
// and selection settings into questions. Each table row pairs an input with the exact expected
// output, or with the number of the line the error must name.
TEST(BookUpdateText, OnlyMovesAndNumbersInRangeReachTheBook) {
    // One row of the reader table; a row whose `sent` is null must be refused.
    struct Case {
        const char* text;
        const char* sent;  // nullptr: refused
        int badLine;
    } cases[] = {
        {"e4 priority=3 score=12\nd4 priority=0 score=-127\n",
         "e4 priority=3 score=12\nd4 priority=0 score=-127\n", 0},
        {"  Nf3   SCORE=+5 \r\n\n c4\n", "Nf3 score=5\nc4\n", 0},
        {"-e4\n", "-e4\n", 0},
        {"", "", 0},
        {"e4 score=128\n", nullptr, 1},
        {"e4 priority=6\n", nullptr, 1},
        {"e4\nd4 priority=x\n", nullptr, 2},
        {"e4 flag=2\n", nullptr, 1},
        // A comment could end its quote; a hostile move could split the line.
        {"e4 Comment=\"a\"\n", nullptr, 1},
        {"e4\"x priority=0\n", nullptr, 1},
        {"e4 score=1\x0b d4\n", nullptr, 1},
        {"-e4 priority=3\n", nullptr, 1},
        {"--\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        std::string error;
        // On success the result is the normalised text sent to the book: keys in lower case, "+5"
        // written as 5, spaces collapsed and "\r" and empty lines removed.
        const auto sent = readUpdateText(c.text, &error);
        if (!c.sent) {
            EXPECT_FALSE(sent) << c.text;
            // Only the prefix is compared, so the wording after "Line N:" may change freely.
            EXPECT_TRUE(error.starts_with("Line " + std::to_string(c.badLine) + ":"))
                << c.text << " -> " << error;
        } else {
            // ASSERT rather than EXPECT, because dereferencing an empty result on the next line
            // would be undefined.
            ASSERT_TRUE(sent) << c.text << " -> " << error;
            EXPECT_EQ(*sent, c.sent);
        }
    }
}

// Writes and reads back the dialog's text for one book of a parsed book listing.
TEST(BookUpdateText, TheDialogListsOneBooksMovesAndReadsThemBack) {
    // The first row belongs to book 0 and the second to book 1, through bookpriority. The "---"
    // row is a separator, and c4 after it names no book at all.
    const auto rows = parseBookText(
        "e4 priority=4 score=12 bookpriority=0 Comment=\"x\"\n"
        "d4 score=-3 bookpriority=1\n"
        "---\n"
        "c4\n");
    // Only the priority and score keys survive: Comment and bookpriority are left out. c4, which
    // has neither key, is filled in with priority 3 and score 0 and appears under both books.
    EXPECT_EQ(updateDialogText(rows, 0), "e4 priority=4 score=12\nc4 priority=3 score=0\n");
    EXPECT_EQ(updateDialogText(rows, 1), "d4 priority=3 score=-3\nc4 priority=3 score=0\n");
    // What the dialog shows is accepted unchanged.
    EXPECT_EQ(readUpdateText(updateDialogText(rows, 0), nullptr), updateDialogText(rows, 0));
}

// Column masks hold one bit per grid column, with bit 0 for the move column, and are read against
// a grid of 13 columns.
TEST(BookColumns, HiddenColumnsRoundTripAndTheMoveStays) {
    // 0b1010'0000'0110 (0xA06) contains no bit 0 and no bit at 13 or above, so it must come back
    // unchanged.
    EXPECT_EQ(hiddenColumnsFromText(hiddenColumnsText(0b1010'0000'0110u), 13), 0b1010'0000'0110u);
    // Bit 0 is cleared whatever the text says, so the move column can never be hidden.
    EXPECT_EQ(hiddenColumnsFromText("1", 13), 0u);           // the move column
    // 65535 is masked to the 13 columns (0xffff & 0x1fff = 0x1fff) and then loses bit 0, giving
    // 0x1ffe.
    EXPECT_EQ(hiddenColumnsFromText("65535", 13), 0x1ffeu);  // beyond the grid
    // Empty, non-numeric, negative or partly numeric text hides nothing, rather than hiding part
    // of the grid.
    for (const char* bad : {"", "x", "-4", "12abc"}) EXPECT_EQ(hiddenColumnsFromText(bad, 13), 0u);
}

// Maps book use flags and selection settings to the Yes/No questions asked before a match.
TEST(MatchStart, BooksAreQuestionedBeforeAMatch) {
    // In field order: an unnamed first field, variation 15, learning strength 100 and distribution
    // 1. The rows below change one field at a time away from these values.
    const SelectionSettings good{0, 15, 100, 1};
    struct Case {
        int flags;
        SelectionSettings s;
        // Only the start of the question is compared, so its wording may grow.
        const char* asks;  // the question's start, nullptr: none
    } cases[] = {
        {0, good, "No books are selected"},
        {kUseEngineBooks, {}, nullptr},
        {kUseGuiBooks, good, nullptr},
        {kUseGuiBooks | kUseEngineBooks, good, nullptr},
        {kUseGuiBooks, {0, 25, 100, 1}, "The book settings"},
        {kUseGuiBooks, {0, 15, 99, 1}, "The book settings"},
        {kUseGuiBooks, {0, 15, 100, 2}, "The book settings"},
        {kUseGuiBooks, {0, 24, 100, 1}, nullptr},
    };
    // Engine books alone are never questioned, even with default settings. GUI books are
    // questioned when variation reaches 25, learning strength is below 100 or distribution is not
    // 1, while a variation of 24 passes.
    for (const Case& c : cases) {
        const auto q = matchStartQuestions(c.flags, c.s);
        if (!c.asks) {
            EXPECT_TRUE(q.empty()) << c.flags << " " << c.s.variation;
        } else {
            // At most one question is expected, even when several settings are unfit, as in the
            // {0, 25, 100, 1} row versus the others.
            ASSERT_EQ(q.size(), 1u) << c.flags;
            EXPECT_TRUE(q[0].starts_with(c.asks)) << q[0];
        }
    }
}

}  // namespace
}  // namespace zw::books
