#pragma once
// Keyed text file of position texts (ECO names "eco.bkx", comments "bookcomment.bkc"):
// NUL-terminated texts and a table of items sorted by key32 (unsigned), then key16.
// Keys are used as computed: a zero key16 stays 0 here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zw/status.h"

namespace zw::book {

inline constexpr std::int16_t kTextFileMagic = 1999;
inline constexpr std::int16_t kTextFileMagicOld = 1957;

#pragma pack(push, 1)
struct TEXTFILEHEADER {
    std::int16_t magic;
    std::int16_t reserved;
    std::int32_t tableOffset;
    std::int32_t itemCount;
    std::int32_t checksum;  // of the source an ECO file was compiled from; 0 otherwise
};
struct TEXTFILEITEM {
    std::uint32_t key32;
    std::uint16_t key16;
    std::uint32_t textOffset;
};
#pragma pack(pop)
static_assert(sizeof(TEXTFILEHEADER) == 16 && offsetof(TEXTFILEHEADER, tableOffset) == 4);
static_assert(offsetof(TEXTFILEHEADER, itemCount) == 8 && offsetof(TEXTFILEHEADER, checksum) == 12);
static_assert(sizeof(TEXTFILEITEM) == 10 && offsetof(TEXTFILEITEM, key16) == 4);
static_assert(offsetof(TEXTFILEITEM, textOffset) == 6);

class CPositionTextFile {
  public:
    CPositionTextFile() = default;
    ~CPositionTextFile();
    CPositionTextFile(const CPositionTextFile&) = delete;
    CPositionTextFile& operator=(const CPositionTextFile&) = delete;

    // Reading: header and item table are loaded, texts are read on demand.
    Status openRead(const std::string& path);
    // Writing: creates an empty file when there is none, else loads all texts.
    Status openWrite(const std::string& path);
    bool isOpen() const { return mode_ != Mode::Closed; }
    bool isWriting() const { return mode_ == Mode::Write; }

    // The text of a position, cut to maxSize - 1 bytes; false when absent.
    bool lookup(std::uint32_t key32, std::uint16_t key16, std::string* text,
                std::size_t maxSize = 1024) const;
    // Inserts or replaces (writing mode only; E_ACCESSDENIED otherwise).
    Status setText(std::uint32_t key32, std::uint16_t key16, const std::string& text);
    std::size_t size() const { return items_.size(); }
    std::int32_t checksum() const { return checksum_; }
    void setChecksum(std::int32_t c) { checksum_ = c; }

    // After writing, the file is written anew to "<name>.tmp" and renamed over the
    // original; on failure the original is left as it was.
    Status close();

  private:
    enum class Mode { Closed, Read, Write };
    std::size_t lowerBound(std::uint32_t key32, std::uint16_t key16) const;

    Mode mode_ = Mode::Closed;
    std::string path_;
    int fd_ = -1;
    std::int32_t checksum_ = 0;
    std::vector<TEXTFILEITEM> items_;
    std::vector<std::string> texts_;  // writing mode, parallel to items_
};

}  // namespace zw::book
