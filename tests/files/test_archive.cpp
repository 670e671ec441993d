// Packing folders into archives and reading archive headers.
#include "test_folders.h"

#include "files/archive.h"

#include <gtest/gtest.h>

namespace
{

std::vector<ArchiveMember> read_header(const std::string &bytes)
{
    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    std::vector<ArchiveMember> members;
    EXPECT_NE(f, nullptr);
    archive_read_header(f, &members);
    fclose(f);
    return members;
}

TEST(Archive, HeaderGivesOffsetsAfterTheEndLine)
{
    std::vector<ArchiveMember> m = read_header("3 a//b\n0 empty\n2 c\n-\nxyzpq");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "a/b");
    EXPECT_EQ(m[0].offset, 21);
    EXPECT_EQ(m[1].offset, 24);
    EXPECT_EQ(m[2].offset, 24);
    EXPECT_EQ(m[2].size, 2);
    EXPECT_TRUE(read_header("-\n").empty());
}

// A header of endless short lines is refused at its bound, having read no
// further than it: a hostile archive costs the reader no more than that.
TEST(Archive, AHeaderNamingMoreMembersThanItsBoundIsRefusedAtTheBound)
{
    std::string many;
    for (int i = 0; i < 200000; ++i)
        many += "0 a\n";
    std::string bytes = many + "-\n";
    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    std::vector<ArchiveMember> members;
    EXPECT_FALSE(archive_read_header(f, &members, 512));
    EXPECT_TRUE(members.empty());
    EXPECT_LE(ftell(f), 513 * 4) << "read on past the bound";
    fclose(f);
    // Within the bound, the same lines are a header.
    bytes = many.substr(0, 512 * 4) + "-\n";
    f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    EXPECT_TRUE(archive_read_header(f, &members, 512));
    EXPECT_EQ(members.size(), 512u);
    fclose(f);
    EXPECT_TRUE(read_header(many + "-\n").empty()) << "data archives have a bound too";
}

TEST(Archive, PackedFolderReadsBackByteForByte)
{
    TempDir src, out;
    write_file(src / "b/inner.bin", std::string("\0\1\2\3", 4));
    write_file(src / "a.txt", "alpha\n");
    write_file(src / "b/empty", "");
    std::string error;
    ASSERT_TRUE(archive_pack_folder(src.path, out / "x.saf", &error)) << error;
    std::string bytes = read_file(out / "x.saf");
    EXPECT_EQ(bytes, "6 a.txt\n0 b/empty\n4 b/inner.bin\n-\nalpha\n" + std::string("\0\1\2\3", 4));

    // The same folder packs to the same bytes.
    ASSERT_TRUE(archive_pack_folder(src.path + "/", out / "y.saf", &error));
    EXPECT_EQ(read_file(out / "y.saf"), bytes);
    EXPECT_FALSE(path_exists(out / "x.saf.tmp"));
}

TEST(Archive, PackingAMissingFolderFails)
{
    TempDir out;
    std::string error;
    EXPECT_FALSE(archive_pack_folder(out / "nothing", out / "x.saf", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(path_exists(out / "x.saf"));
}

} // namespace
