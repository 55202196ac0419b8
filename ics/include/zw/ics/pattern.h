#pragma once
// The wildcard patterns that recognise server output. A pattern matches from the
// start of a line only, so text another user types (a tell, a shout) can never
// pass for a board, a game end or a draw offer: those lines start with a name.
//
// "*" captures up to the first occurrence of the pattern's next character (a
// capture is at most kMaxCapture bytes); a final "*" takes the rest of the line;
// a tab matches the end of an unfinished line (a prompt not yet followed by a
// line feed); every other character must be equal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zw::ics {

inline constexpr std::size_t kMaxCapture = 512;

// `line` holds no line feed; `complete` says whether a line feed followed it.
// On a match the captures are stored in `caps` and the matched length returned;
// -1 otherwise.
long matchPattern(std::string_view pattern, std::string_view line, bool complete,
                  std::vector<std::string>& caps);

// A user handle as servers print it in front of a tell or a shout: no blank
// outside its brackets, at most 40 characters ("Name(C)(TD)", "Name( 902)[7]").
bool isHandle(std::string_view text);

// Splits received bytes into lines. Bytes below 32 other than the line feed are
// dropped (carriage returns, tabs, block-mode markers); a line that grows past
// the bound is handed on in pieces so memory stays bounded.
class LineBuffer {
  public:
    static constexpr std::size_t kMaxLine = 65536;
    // Calls `line(text, complete)` for every complete line; an overlong line is
    // delivered with complete = false and flagged in `overflow`.
    template <class F>
    void feed(std::string_view bytes, F&& line) {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '\n') {
                std::string done = std::move(pending_);
                pending_.clear();
                line(std::string_view(done), true);
            } else if (c >= 32) {
                pending_.push_back(ch);
                if (pending_.size() >= kMaxLine) {
                    ++overflows_;
                    std::string part = std::move(pending_);
                    pending_.clear();
                    line(std::string_view(part), false);
                }
            }
        }
    }
    // The unfinished last line (a prompt, "login: ").
    const std::string& pending() const { return pending_; }
    void clearPending() { pending_.clear(); }
    void clear() { pending_.clear(); }
    std::size_t overflows() const { return overflows_; }

  private:
    std::string pending_;
    std::size_t overflows_ = 0;
};

}  // namespace zw::ics
