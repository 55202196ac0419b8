/*
 * Splits a command-line string into arguments: blanks separate them, double quotes group blanks
 * into one argument, and backslashes act as escapes only before a quote. splitCommandLine reads
 * the first word, the program name, by a simpler rule with no escapes, then splits the rest like
 * splitArguments.
 */
#include "zw/command_line.h"

namespace zw {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void appendArguments(std::string_view s, std::vector<std::string>& out) {
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) return;
        std::string arg;
        int quotes = 0;  // odd while inside quotes; counts a run of consecutive quotes
        while (i < s.size() && !(isBlank(s[i]) && quotes == 0)) {
            // A run of n backslashes before a quote gives n/2 backslashes, plus a literal quote
            // when n is odd. Example: three backslashes then a quote give one backslash and a
            // quote; elsewhere backslashes are copied unchanged.
            if (s[i] == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') ++n, ++i;
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            // Example: "a""b" yields a"b, because the second quote of the doubled pair is the
            // third of the run and is kept.
            if (s[i] == '"') {
                // The quote opens or closes; further quotes right after it count on:
                // every third one of the run (with the opening one) is literal.
                ++quotes;
                ++i;
                while (i < s.size() && s[i] == '"') {
                    if (++quotes == 3) {
                        arg.push_back('"');
                        quotes = 0;
                    }
                    ++i;
                }
                // Two quotes in the run mean a pair opened and closed, which leaves the argument
                // outside quotes.
                if (quotes == 2) quotes = 0;
                continue;
            }
            arg.push_back(s[i++]);
        }
        out.push_back(std::move(arg));
    }
}

}  // namespace

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> out;
    appendArguments(text, out);
    return out;
}

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) return out;
    std::string program;
    // A quoted program name ends at the next quote with no escapes; without a closing quote it
    // takes the rest of the text.
    if (text[i] == '"') {
        const auto close = text.find('"', i + 1);
        const auto end = close == std::string_view::npos ? text.size() : close;
        program.assign(text.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        while (i < text.size() && !isBlank(text[i])) program.push_back(text[i++]);
    }
    out.push_back(std::move(program));
    appendArguments(text.substr(i), out);
    return out;
}

}  // namespace zw
