#pragma once
// The .tnx match file: the document's archive form (32-bit little-endian
// integers, length-prefixed texts), versions 10 to 14 read, 14 written, plus a
// trailing section of ours with what the command line adds and the progress
// of a match in any state. Every size and count is bounded on reading.
#include <filesystem>
#include <string>
#include <string_view>

#include "zw/status.h"
#include "zw/tnx/match_document.h"

namespace zw::tnx {

inline constexpr std::uint32_t kTnxMagic = 0x544E5831;
inline constexpr std::int32_t kTnxVersion = 14;

std::string encodeTnx(const MatchDocument& doc);
// Empty error on success; `doc` is only changed on success.
std::string decodeTnx(std::string_view bytes, MatchDocument& doc);

std::string loadTnx(const std::filesystem::path& file, MatchDocument& doc);
Status saveTnx(const std::filesystem::path& file, const MatchDocument& doc);

}  // namespace zw::tnx
