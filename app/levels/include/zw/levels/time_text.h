#pragma once
// Times as the user reads and types them: a sign character ('-' or blank) and
// hh:mm:ss. Sub-second times add the milliseconds after a '.'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zw::levels {

// " 00:01:30", "-00:00:05"
std::string timeText(std::int64_t seconds);
// As timeText, with ".1", ".25", ".125" when the time is not whole seconds.
std::string timeTextMs(std::int64_t ms);

// "s", "m:s" or "h:m:s", each number 0 to 59, leading blanks skipped, a leading
// '-' for a negative time. nullopt for anything else (IDS_INVALID_FORMAT).
std::optional<std::int64_t> parseTimeText(std::string_view text);
// As parseTimeText, in milliseconds; the last number may carry up to three
// decimals ("0.1", "1:30.25").
std::optional<std::int64_t> parseTimeTextMs(std::string_view text);

}  // namespace zw::levels
