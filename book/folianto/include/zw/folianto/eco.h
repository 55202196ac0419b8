#pragma once
// ECO names: compiling a source of named openings into a position text file, and
// the keys that file uses.
#include <cstdint>
#include <filesystem>
#include <span>

#include "zw/book/book.h"
#include "zw/book/position_text_file.h"
#include "zw/chess/position.h"
#include "zw/status.h"

namespace zw::folianto {

inline constexpr int kMaxEcoEntries = 12500;

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion), continued.
std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
// Over the source's path text, its size (4 bytes) and modification time (8 bytes).
std::uint32_t ecoSourceChecksum(const std::filesystem::path& source);

// Position text files key by key32 and key16 as computed (a zero key16 stays 0).
book::PositionKey textKeyOf(const chess::ChessPosition& board);

// Compiles `source` into `compiled` unless `force` is false and `compiled` already
// carries the source's checksum. E_FAIL for an unreadable source or more than
// kMaxEcoEntries entries; I/O statuses pass through.
Status compileEco(const std::filesystem::path& source, const std::filesystem::path& compiled,
                  bool force);

}  // namespace zw::folianto
