#include "zw/file_identity.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.h"

namespace zw {
namespace {

void write(const std::filesystem::path& p, const char* text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Caches of the registry and profile files trust an unchanged identity: every way a
// writer replaces a file must change it, even within the clock's resolution.
TEST(FileIdentity, ChangesWithEveryWayAFileIsReplaced) {
    testing::ScratchDir dir;
    const auto file = dir.path() / "a.ini";
    EXPECT_FALSE(FileIdentity::of(file).exists);

    write(file, "[s]\nk=1\n");
    const FileIdentity first = FileIdentity::of(file);
    ASSERT_TRUE(first.exists);
    EXPECT_EQ(FileIdentity::of(file), first);

    write(file, "[s]\nk=12\n");  // in place, longer
    const FileIdentity grown = FileIdentity::of(file);
    EXPECT_NE(grown, first);

    write(dir.path() / "b.tmp", "[s]\nk=13\n");  // same size, renamed over it
    std::filesystem::rename(dir.path() / "b.tmp", file);
    EXPECT_NE(FileIdentity::of(file), grown);

    std::filesystem::remove(file);
    EXPECT_EQ(FileIdentity::of(file), FileIdentity{});
}

}  // namespace
}  // namespace zw
