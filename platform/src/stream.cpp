/*
 * Implements a growable in-memory byte stream whose 64-bit position may sit past the end, and
 * wraps it in a reference-counted COM-style object. Stream does the bounds and size arithmetic.
 * MemoryStream adds pointer checks, holds its mutex around each call so calls do not interleave,
 * and deletes itself when released for the last time.
 */
#include "zw/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zw {
namespace {
// Upper bound for seek targets, so a position always fits in a signed 64-bit value.
constexpr std::uint64_t kMaxPosition =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}  // namespace

// Copies whatever is available; a position at or past the end returns 0 and does not move.
std::size_t Stream::read(std::span<std::uint8_t> out) {
    if (pos_ >= data_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), data_.size() - pos_);
    std::memcpy(out.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
}

// All or nothing: unless the whole span can be filled, it fails without moving the position.
bool Stream::readExact(std::span<std::uint8_t> out) {
    if (pos_ > data_.size() || data_.size() - pos_ < out.size()) return false;
    read(out);
    return true;
}

// A write past the end grows the buffer: after seeking to 10 in a 4-byte stream, a 2-byte write
// leaves 12 bytes, with 6 zero bytes in the gap. Size and allocation failures return E_OUTOFMEMORY
// and change neither data nor position.
Status Stream::write(std::span<const std::uint8_t> in) {
    if (in.empty()) return S_OK;
    if (pos_ > Stream::kMaxSize || in.size() > Stream::kMaxSize - pos_) return E_OUTOFMEMORY;
    const std::uint64_t end = pos_ + in.size();
    try {
        if (end > data_.size()) data_.resize(end);  // zero-fills any gap before pos_
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(data_.data() + pos_, in.data(), in.size());
    pos_ = end;
    return S_OK;
}

Status Stream::seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
    std::uint64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin:
            base = 0;
            break;
        case SeekOrigin::Current:
            base = pos_;
            break;
        case SeekOrigin::End:
            base = data_.size();
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    std::uint64_t target = 0;
    if (offset < 0) {
        // Negating offset + 1 first avoids overflow for the most negative value: -1 gives back =
        // 1, and INT64_MIN gives 2^63.
        const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;
        if (back > base) return STG_E_INVALIDFUNCTION;
        target = base - back;
    } else {
        // Written as a subtraction so that base + offset cannot wrap.
        if (static_cast<std::uint64_t>(offset) > kMaxPosition - base) return STG_E_INVALIDFUNCTION;
        target = base + static_cast<std::uint64_t>(offset);
    }
    // Seeking past the end is allowed; the gap is filled only by a later write.
    pos_ = target;
    if (newPosition) *newPosition = pos_;
    return S_OK;
}

// Resizes without moving the position, which may then lie past the new end.
Status Stream::setSize(std::uint64_t size) {
    if (size > kMaxSize) return E_OUTOFMEMORY;
    try {
        data_.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Hands over the buffer and leaves an empty stream at position 0.
std::vector<std::uint8_t> Stream::takeBytes() {
    pos_ = 0;
    return std::exchange(data_, {});
}

ComPtr<MemoryStream> MemoryStream::create(std::vector<std::uint8_t> initial) {
    return ComPtr<MemoryStream>::adopt(new MemoryStream(std::move(initial)));
}

Status MemoryStream::queryInterface(const Iid& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IUnknown::IID || iid == IStream::IID) {
        *out = static_cast<IStream*>(this);
        addRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t MemoryStream::addRef() {
    return ++refs_;
}

// When the count reaches zero the object deletes itself, so the caller must not touch it after its
// final release.
std::uint32_t MemoryStream::release() {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Status MemoryStream::read(void* buffer, std::size_t size, std::size_t* bytesRead) {
    if (!buffer && size > 0) return E_POINTER;
    std::lock_guard lock(mutex_);
    const std::size_t n = stream_.read({static_cast<std::uint8_t*>(buffer), size});
    if (bytesRead) *bytesRead = n;
    return S_OK;
}

Status MemoryStream::write(const void* buffer, std::size_t size, std::size_t* bytesWritten) {
    if (!buffer && size > 0) return E_POINTER;
    std::lock_guard lock(mutex_);
    const Status s = stream_.write({static_cast<const std::uint8_t*>(buffer), size});
    // Reports 0 bytes on failure, matching Stream::write, which changes nothing when it fails.
    if (bytesWritten) *bytesWritten = succeeded(s) ? size : 0;
    return s;
}

Status MemoryStream::seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
    std::lock_guard lock(mutex_);
    return stream_.seek(offset, origin, newPosition);
}

Status MemoryStream::setSize(std::uint64_t size) {
    std::lock_guard lock(mutex_);
    return stream_.setSize(size);
}

Status MemoryStream::getSize(std::uint64_t* size) {
    if (!size) return E_POINTER;
    std::lock_guard lock(mutex_);
    *size = stream_.size();
    return S_OK;
}

// Returns a copy taken while holding the lock.
std::vector<std::uint8_t> MemoryStream::bytes() const {
    std::lock_guard lock(mutex_);
    return stream_.bytes();
}

}  // namespace zw
