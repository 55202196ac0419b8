#include "zw/stream.h"

#include <gtest/gtest.h>

#include <array>

namespace zw {
namespace {

using B = std::vector<std::uint8_t>;

TEST(Stream, SeekReadWriteEdgeCases) {
    Stream s(B{1, 2, 3, 4});
    std::array<std::uint8_t, 8> buf{};
    buf.fill(0xEE);

    // A read that crosses the end returns what there is and leaves the rest alone.
    std::uint64_t pos = 0;
    EXPECT_EQ(s.seek(-2, SeekOrigin::End, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(s.read(buf), 2u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[1], 4);
    EXPECT_EQ(buf[2], 0xEE);
    EXPECT_EQ(s.read(buf), 0u);

    // Before the start is refused and the position stays.
    EXPECT_EQ(s.seek(-5, SeekOrigin::End), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.seek(-1, SeekOrigin::Begin), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.position(), 4u);

    // Past the end: reads nothing, a write zero-fills the gap.
    EXPECT_EQ(s.seek(3, SeekOrigin::Current), S_OK);
    EXPECT_EQ(s.read(buf), 0u);
    EXPECT_EQ(s.size(), 4u) << "seeking alone does not grow the stream";
    const B tail{9, 9};
    EXPECT_EQ(s.write(tail), S_OK);
    EXPECT_EQ(s.bytes(), (B{1, 2, 3, 4, 0, 0, 0, 9, 9}));

    // Overwrite in the middle keeps the size.
    EXPECT_EQ(s.seek(1, SeekOrigin::Begin), S_OK);
    EXPECT_EQ(s.write(B{7}), S_OK);
    EXPECT_EQ(s.size(), 9u);
    EXPECT_EQ(s.bytes()[1], 7);

    // setSize cuts and zero-extends; the position is kept.
    EXPECT_EQ(s.setSize(2), S_OK);
    EXPECT_EQ(s.position(), 2u);
    EXPECT_EQ(s.setSize(4), S_OK);
    EXPECT_EQ(s.bytes(), (B{1, 7, 0, 0}));

    // readExact is all or nothing.
    EXPECT_EQ(s.seek(1, SeekOrigin::Begin), S_OK);
    std::array<std::uint8_t, 4> four{};
    EXPECT_FALSE(s.readExact(four));
    EXPECT_EQ(s.position(), 1u);
    EXPECT_TRUE(s.readExact(std::span(four).first(3)));
}

TEST(Stream, HugeSizesFailCleanly) {
    Stream s;
    EXPECT_EQ(s.seek(INT64_MAX, SeekOrigin::Begin), S_OK);
    EXPECT_EQ(s.seek(1, SeekOrigin::Current), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.write(B{1}), E_OUTOFMEMORY);
    EXPECT_EQ(s.seek(Stream::kMaxSize, SeekOrigin::Begin), S_OK);
    EXPECT_EQ(s.write(B{1}), E_OUTOFMEMORY);
    EXPECT_EQ(s.setSize(Stream::kMaxSize + 1), E_OUTOFMEMORY);
    EXPECT_EQ(s.size(), 0u);
}

TEST(MemoryStream, ServesIStream) {
    auto ms = MemoryStream::create({5, 6});
    ComPtr<IStream> stream = ms.as<IStream>();
    ASSERT_TRUE(stream);
    std::size_t n = 0;
    EXPECT_EQ(stream->seek(0, SeekOrigin::End, nullptr), S_OK);
    EXPECT_EQ(stream->write("abc", 3, &n), S_OK);
    EXPECT_EQ(n, 3u);
    std::uint64_t size = 0;
    EXPECT_EQ(stream->getSize(&size), S_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(stream->seek(3, SeekOrigin::Begin, nullptr), S_OK);
    char out[8] = {};
    EXPECT_EQ(stream->read(out, sizeof out, &n), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(out, n), "bc");
    EXPECT_EQ(stream->read(nullptr, 4, &n), E_POINTER);
    EXPECT_EQ(ms->bytes(), (B{5, 6, 'a', 'b', 'c'}));
    ComPtr<IUnknown> none;
    EXPECT_EQ(
        stream->queryInterface(makeGuid("{00020400-0000-0000-C000-000000000046}"), none.putVoid()),
        E_NOINTERFACE);
}

}  // namespace
}  // namespace zw
