// The compound-file reader on files made to break it: chains that loop or leave
// the file, a directory tree that comes back on itself, sizes past the file, a
// file cut short. Each is a corrupt file, never a hang or a read out of bounds.
#include "extract/compound_file.hpp"

#include <gtest/gtest.h>

#include "extract/format.hpp"
#include "support/document_fixtures.hpp"

namespace dashboard::extract {
namespace {

using testing::build_compound_file;
using testing::CompoundFileImage;

// Two streams to read, and enough sectors after them for more than the
// header's 109 FAT entries to be plausible.
CompoundFileImage two_streams() {
  // Alpha fills three sectors of 512 bytes (512 + 512 + 476) and Beta two (512 + 188), so both
  // have a chain with a link to break. Padding adds 128 sectors, which takes the file past 110
  // sectors.
  return build_compound_file({{"Alpha", std::string(1500, 'a')},
                              {"Dir/Beta", std::string(700, 'b')},
                              {"Padding", std::string(128 * 512, 'p')}});
}

TEST(CompoundFile, ReadsStreamsByPathWhateverTheCase) {
  Budget budget{Limits{}};
  CompoundFileImage image = two_streams();
  CompoundFile file(image.bytes, budget);
  ASSERT_TRUE(file.find("alpha"));
  EXPECT_EQ(file.read(*file.find("ALPHA")), std::string(1500, 'a'));
  EXPECT_EQ(file.read(*file.find("Dir/Beta")), std::string(700, 'b'));
  EXPECT_FALSE(file.find("Dir/Gamma"));
  // Beta exists, but under Dir, and Alpha is a stream; a lookup that matched only the last name of
  // the path would wrongly succeed here.
  EXPECT_FALSE(file.find("Alpha/Beta"));
  // children gives the numbers of directory entries, and entry turns a number into its record,
  // whose name is the last part of the path alone.
  std::vector<std::uint32_t> below = file.children(*file.find("Dir"));
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(file.entry(below[0]).name, "Beta");
}

// The cut takes exactly the padding: 512 - 476 = 36, so the file now ends on the stream's last
// byte. A reader that insisted on whole sectors would refuse it, though nothing of the stream is
// gone.
TEST(CompoundFile, ReadsAFileCutInsideItsLastSector) {
  CompoundFileImage image = build_compound_file({{"Alpha", std::string(1500, 'a')}});
  // The stream's last sector holds 476 bytes of it; the rest is padding.
  image.bytes.resize(image.bytes.size() - 36);
  Budget budget{Limits{}};
  CompoundFile file(image.bytes, budget);
  EXPECT_EQ(file.read(*file.find("Alpha")), std::string(1500, 'a'));
}

TEST(CompoundFile, BrokenStructuresAreCorrupt) {
  // With Alpha in sectors s, s+1 and s+2, the loop sends s+1 back to s, and the early end closes
  // the chain at s, which leaves 512 of the 1500 bytes promised. The 133 stream sectors need a FAT
  // of at least 256 entries, so size / 512 + 5 still has an entry there but no sector behind it.
  const struct {
    const char* what;
    void (*harm)(CompoundFileImage&);
  } cases[] = {
      {"chain loops back", [](CompoundFileImage& i) { testing::set_fat_entry(i, i.first_sector["Alpha"] + 1, i.first_sector["Alpha"]); }},
      {"chain leaves the FAT", [](CompoundFileImage& i) { testing::set_fat_entry(i, i.first_sector["Alpha"], 0x7FFFFFF0); }},
      {"chain points past the file but inside the FAT",
       [](CompoundFileImage& i) { testing::set_fat_entry(i, i.first_sector["Alpha"], static_cast<std::uint32_t>(i.bytes.size() / 512 + 5)); }},
      {"chain ends early", [](CompoundFileImage& i) { testing::set_fat_entry(i, i.first_sector["Alpha"], 0xFFFFFFFE); }},
      {"size past the file", [](CompoundFileImage& i) { testing::put_u32(i.bytes, testing::directory_entry_offset(i, 1) + 120, 0x7FFFFFFF); }},
      {"file cut in its streams", [](CompoundFileImage& i) { i.bytes.resize(i.bytes.size() - 1024); }},
  };
  for (const auto& c : cases) {
    // harm edits the image in place, so each case needs a new one.
    CompoundFileImage image = two_streams();
    c.harm(image);
    Budget budget{Limits{}};
    try {
      // Opening and reading share the try, since the damage may come to light in either.
      CompoundFile file(image.bytes, budget);
      for (const char* path : {"Alpha", "Dir/Beta", "Padding"}) file.read(*file.find(path));
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, Status::failed) << c.what;
      // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
      // detail after it free.
      EXPECT_EQ(f.reason.rfind("파일이 손상되었습니다", 0), 0u) << c.what << ": " << f.reason;
    }
  }
}

TEST(CompoundFile, BrokenHeadersAndDirectoriesAreCorrupt) {
  // 110 FAT sectors are one more than the header can list, so the last must come from the DIFAT
  // chain, which starts at sector 4000, past the file. A count of 50000 is too large for the file
  // by itself.
  const struct {
    const char* what;
    void (*harm)(CompoundFileImage&);
  } cases[] = {
      {"directory tree comes back", [](CompoundFileImage& i) { testing::put_u32(i.bytes, testing::directory_entry_offset(i, 2) + 72, 1); }},
      {"directory child out of range", [](CompoundFileImage& i) { testing::put_u32(i.bytes, testing::directory_entry_offset(i, 0) + 76, 9999); }},
      {"directory chain loops", [](CompoundFileImage& i) { testing::set_fat_entry(i, i.directory_sector, i.directory_sector); }},
      {"sector size", [](CompoundFileImage& i) { i.bytes[30] = 10; }},
      {"byte order", [](CompoundFileImage& i) { i.bytes[28] = 0; }},
      {"FAT sectors past the file", [](CompoundFileImage& i) { testing::put_u32(i.bytes, 44, 50000); }},
      {"DIFAT chain leaves the file", [](CompoundFileImage& i) { testing::put_u32(i.bytes, 44, 110); testing::put_u32(i.bytes, 68, 4000); }},
      {"root is no root", [](CompoundFileImage& i) { i.bytes[testing::directory_entry_offset(i, 0) + 66] = 1; }},
      {"only the header", [](CompoundFileImage& i) { i.bytes.resize(512); }},
  };
  for (const auto& c : cases) {
    CompoundFileImage image = two_streams();
    c.harm(image);
    Budget budget{Limits{}};
    try {
      CompoundFile file(image.bytes, budget);
      // No stream is read here: damage that the constructor lets through has to show while the
      // directory is searched and the root's children are listed.
      file.find("Dir/Beta");
      file.children(0);
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const Failure& f) {
      EXPECT_EQ(f.reason.rfind("파일이 손상되었습니다", 0), 0u) << c.what << ": " << f.reason;
    }
  }
}

}  // namespace
}  // namespace dashboard::extract
