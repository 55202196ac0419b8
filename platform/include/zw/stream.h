#pragma once
// Byte streams for persistence: the in-memory `Stream`, the IStream interface that
// component objects save to and load from, and `MemoryStream`, its implementation
// over a `Stream`.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "zw/status.h"
#include "zw/unknown.h"

namespace zw {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// A growable byte buffer with a position. Reads stop at the end; writing beyond the
// end (after a seek past it) fills the gap with zero bytes.
class Stream {
  public:
    // Like the 32-bit byte counts of the Windows streams, a stream holds at most 4 GiB - 1.
    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;

    Stream() = default;
    explicit Stream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

    // Copies up to out.size() bytes from the position; returns how many were copied.
    std::size_t read(std::span<std::uint8_t> out);
    // false (and nothing read) when fewer than out.size() bytes remain.
    bool readExact(std::span<std::uint8_t> out);
    // E_OUTOFMEMORY (nothing written) when the stream would grow beyond kMaxSize.
    Status write(std::span<const std::uint8_t> in);
    // STG_E_INVALIDFUNCTION for a position before the start or beyond 2^63.
    Status seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr);
    // Cuts or zero-extends (E_OUTOFMEMORY beyond kMaxSize); the position stays where it
    // is, even beyond the new end.
    Status setSize(std::uint64_t size);

    std::uint64_t position() const { return pos_; }
    std::uint64_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return data_; }
    std::vector<std::uint8_t> takeBytes();

  private:
    std::vector<std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

struct IStream : IUnknown {
    static constexpr Iid IID = makeGuid("{0000000C-0000-0000-C000-000000000046}");
    // S_OK with *bytesRead below `size` at the end of the stream.
    virtual Status read(void* buffer, std::size_t size, std::size_t* bytesRead) = 0;
    virtual Status write(const void* buffer, std::size_t size, std::size_t* bytesWritten) = 0;
    virtual Status seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) = 0;
    virtual Status setSize(std::uint64_t size) = 0;
    virtual Status getSize(std::uint64_t* size) = 0;

  protected:
    ~IStream() = default;
};

// IStream over a Stream, safe to share between threads.
class MemoryStream final : public IStream {
  public:
    static ComPtr<MemoryStream> create(std::vector<std::uint8_t> initial = {});

    Status queryInterface(const Iid& iid, void** out) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    Status read(void* buffer, std::size_t size, std::size_t* bytesRead) override;
    Status write(const void* buffer, std::size_t size, std::size_t* bytesWritten) override;
    Status seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) override;
    Status setSize(std::uint64_t size) override;
    Status getSize(std::uint64_t* size) override;

    std::vector<std::uint8_t> bytes() const;

  private:
    explicit MemoryStream(std::vector<std::uint8_t> initial) : stream_(std::move(initial)) {}
    ~MemoryStream() = default;

    std::atomic<std::uint32_t> refs_{1};
    mutable std::mutex mutex_;
    Stream stream_;
};

}  // namespace zw
