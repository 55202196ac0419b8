#pragma once
// Server text arrives as bytes in no declared encoding: valid UTF-8 is taken as
// it is, anything else is read as Latin-1, so no byte is lost or shown as garbage.
#include <string>
#include <string_view>

namespace zw::ics {

bool isValidUtf8(std::string_view bytes);
// UTF-8 for display: the bytes themselves when valid UTF-8, else Latin-1 converted.
std::string toDisplayText(std::string_view bytes);
// Text bound for a server or an engine: control characters other than a line
// feed (when allowed) are removed, so outside text cannot add a command.
std::string stripControls(std::string_view text, bool keepLineFeed = false);

}  // namespace zw::ics
