#pragma once
// Splitting of Windows-style command-line texts into argument vectors, as engine
// profiles and tool settings store them. Double quotes group, backslashes escape
// quotes with the CommandLineToArgvW rules; nothing else is interpreted and no
// shell ever sees the text.
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// Every token follows the argument rules:
//  - spaces and tabs separate arguments outside quotes;
//  - 2n backslashes before a quote give n backslashes and the quote toggles quoting;
//  - 2n+1 backslashes before a quote give n backslashes and a literal quote;
//  - backslashes not before a quote are literal;
//  - inside quotes, "" gives a literal quote and ends the quoted part;
//  - "" alone is an empty argument.
std::vector<std::string> splitArguments(std::string_view text);

// A whole command line: the first token is the program, taken up to the next space
// or tab, or when it starts with a quote up to the closing quote, without any
// backslash processing (so "C:\dir\" style paths survive); the rest as splitArguments.
std::vector<std::string> splitCommandLine(std::string_view text);

}  // namespace zw
