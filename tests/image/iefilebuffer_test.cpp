// Temporary pixel files: naming, safe creation, mapped buffers, and the
// container's rows in its file location.
#include "image/iefilebuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "image/container_fixture.h"
#include "image/iebitmap.h"
#include "platform/sysutils.h"

namespace ie::test {
namespace {

using FileBuffer = ContainerTest;

TEST_F(FileBuffer, TemporaryFileIsPrivateAndGoesWithTheStream) {
  std::string name;
  {
    TIETemporaryFileStream f(fTemp.Path().string() + "/", "IMG");
    name = f.FileName();
    EXPECT_TRUE(std::regex_match(name, std::regex(".*/IMG-[0-9A-F]{8}\\.tmp"))) << name;
    EXPECT_EQ(name.find("//"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Only the permission bits are compared: 0600 lets the owner read and write and gives nothing
    // to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Destroying the stream must delete its file, so the fixture's temporary folder is left empty.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(FileBuffer, ExistingNamesAndLinksAreNeverOpened) {
  // The first two names drawn are taken: by a file and by a link to a file
  // outside the folder. Neither may be touched; the third name is used.
  const std::string dir = fTemp.Path().string();
  TempDir elsewhere;
  const std::string victim = elsewhere.Write("victim", "keep me");
  { std::ofstream(dir + "/" + TempFileName("IMG", 1)) << "existing"; }
  ASSERT_EQ(::symlink(victim.c_str(), (dir + "/" + TempFileName("IMG", 2)).c_str()), 0);
  // The injected generator yields 1, 2, 3 in turn, so the two taken names are drawn and rejected
  // before the third is used.
  std::uint32_t next = 1;
  {
    TIETemporaryFileStream f(dir, "IMG", [&] { return next++; });
    EXPECT_EQ(f.FileName(), dir + "/" + TempFileName("IMG", 3));
    // Writing through the stream shows the file opened on the third name is the one written to,
    // not the link target.
    f.WriteAt(0, "xyz", 3);
  }
  EXPECT_EQ(ReadFile(dir + "/" + TempFileName("IMG", 1)), "existing");
  EXPECT_EQ(ReadFile(victim), "keep me");
  // Only the two entries placed beforehand remain, the plain file and the link; the stream's own
  // file went with it.
  EXPECT_EQ(TempFiles().size(), 2u);
}

// A missing folder makes the stream constructor throw EFCreateError, while TIEFileBuffer reports
// the same failure by returning false and staying unallocated.
TEST_F(FileBuffer, UncreatableFileRaisesCreateError) {
  EXPECT_THROW(TIETemporaryFileStream(fTemp.File("missing/folder"), "IMG"), EFCreateError);
  TIEFileBuffer buf;
  IEGlobalSettings().TempFolder = fTemp.File("missing");
  EXPECT_FALSE(buf.AllocateFile(100, "IMG", true));
  EXPECT_FALSE(buf.IsAllocated());
}

// All 200 streams are alive at once, so every name must differ, and releasing them must remove
// every file.
TEST_F(FileBuffer, ManyFilesGetDistinctNames) {
  std::vector<std::unique_ptr<TIETemporaryFileStream>> files;
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    files.push_back(std::make_unique<TIETemporaryFileStream>(fTemp.Path().string(), "IMG"));
    names.insert(files.back()->FileName());
  }
  EXPECT_EQ(names.size(), 200u);
  files.clear();
  EXPECT_TRUE(TempFiles().empty());
}

// Three storage modes: memory, a disk file read through private copies per Map, and a disk file
// mapped into memory.
enum class TStore { Memory, DiskCopies, DiskMapped };

class FileBufferStore : public ContainerTest, public ::testing::WithParamInterface<TStore> {};

// The last AllocateFile argument chooses disk or memory, and MapIntoMemory chooses mapping; only
// disk stores have a file name.
TEST_P(FileBufferStore, MapReadsAndUnMapWritesBackByAccess) {
  const bool disk = GetParam() != TStore::Memory;
  TIEFileBuffer buf;
  buf.MapIntoMemory = GetParam() == TStore::DiskMapped;
  ASSERT_TRUE(buf.AllocateFile(64, "IMG", disk));
  EXPECT_EQ(!buf.FileName().empty(), disk);
  EXPECT_EQ(buf.IsMapped(), GetParam() == TStore::DiskMapped);
  EXPECT_EQ(buf.Size(), 64);

  std::uint8_t* w = buf.Map(10, 4, iedWrite);
  std::memcpy(w, "abcd", 4);
  // A second, read-only view of the same range is taken while the write view is still open.
  std::uint8_t* peek = buf.Map(10, 4, iedRead);
  // A private copy reaches the store at UnMap; a mapped range at once.
  EXPECT_EQ(std::memcmp(peek, buf.IsMapped() ? "abcd" : "\0\0\0\0", 4), 0);
  buf.UnMap(peek);
  buf.UnMap(w);
  std::uint8_t* r = buf.Map(10, 4, iedRead);
  EXPECT_EQ(std::memcmp(r, "abcd", 4), 0);
  r[0] = 'Z';
  buf.UnMap(r);  // read-only: the change is dropped
  // Bytes 8 to 15 frame the written four with two zeros on each side; 'a' in place of 'Z' shows
  // the read-only edit was dropped.
  r = buf.Map(8, 8, iedRead | iedWrite);
  EXPECT_EQ(std::memcmp(r, "\0\0abcd\0\0", 8), 0);
  buf.UnMap(nullptr);  // unknown buffers are ignored
  // Only r from the read-write Map is outstanding; the null UnMap did not change the count.
  EXPECT_EQ(buf.MappedCount(), 1u);

  // The range 60 to 67 runs 4 bytes past the 64-byte size, and all 8 bytes read as zero.
  std::uint8_t* beyond = buf.Map(60, 8, iedRead | iedWrite);  // past the end reads zeros
  EXPECT_EQ(std::memcmp(beyond, "\0\0\0\0\0\0\0\0", 8), 0);
  buf.UnMap(beyond);

  TIEFileBuffer other;
  other.MapIntoMemory = buf.MapIntoMemory;
  ASSERT_TRUE(other.AllocateFile(64, "IMG", disk));
  r[7] = 'Q';  // still mapped: CopyTo writes it back first
  // After CopyTo the source has no outstanding ranges, so r must not be used again.
  buf.CopyTo(other, 8, 8);
  EXPECT_EQ(buf.MappedCount(), 0u);
  std::uint8_t* c = other.Map(8, 8, iedRead);
  // 'Q' at byte 15 shows the still-mapped edit reached the store before the copy.
  EXPECT_EQ(std::memcmp(c, "\0\0abcd\0Q", 8), 0);
  if (disk) {
    // For disk stores the bytes must already be in the file, read separately through ReadFile.
    EXPECT_EQ(ReadFile(other.FileName()).substr(8, 8), std::string("\0\0abcd\0Q", 8));
  }
  other.DeAllocate();
  buf.DeAllocate();
  EXPECT_FALSE(buf.IsAllocated());
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, FileBufferStore,
                         ::testing::Values(TStore::Memory, TStore::DiskCopies, TStore::DiskMapped));

class FileLocation : public ContainerTest, public ::testing::WithParamInterface<bool> {};

// MinFileSize 0 sends any image to a file; the buffer's path is the configured folder joined with
// the one listed name.
TEST_P(FileLocation, ImageAboveMinFileSizeLivesInATemporaryFileUntilFreed) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(10, 10, ie24RGB));
  EXPECT_EQ(bmp.Location(), ieFile);
  const auto files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("IMG-[0-9A-F]{8}\\.tmp"))) << files[0];
  EXPECT_EQ(bmp.FileBuffer().FileName(), fTemp.File(files[0]));
  bmp.FreeImage(true);
  EXPECT_TRUE(TempFiles().empty());
}

// A row written through GetScanLine is not stored at once. For a 4-byte-wide 8-bit grey image, row
// 3 starts at 3 * 4 = 12.
TEST_P(FileLocation, RowReachesTheFileAtTheNextScanLine) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(4, 6, ie8g));
  std::memcpy(bmp.GetScanLine(3), "ROW3", 4);
  const std::string path = bmp.FileBuffer().FileName();
  // Asking for another row is what pushes row 3 to the file.
  bmp.GetScanLine(4);
  EXPECT_EQ(ReadFile(path).substr(12, 4), "ROW3");  // rows top-down, row r at r * RowLen
  EXPECT_EQ(std::memcmp(bmp.GetScanLine(3), "ROW3", 4), 0);
}

// GetRow pins a row, so its pointer stays usable while other rows pass through GetScanLine, until
// FreeRow.
TEST_P(FileLocation, PinnedRowsStayValidTogetherUntilFreed) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(4, 6, ie8g));
  std::uint8_t* a = bmp.GetRow(1);
  std::uint8_t* b = bmp.GetRow(2);
  bmp.GetScanLine(5)[0] = 'x';
  bmp.GetScanLine(0);
  std::memcpy(a, "AAAA", 4);
  std::memcpy(b, "BBBB", 4);
  bmp.FreeRow(2);
  bmp.FreeRow(1);
  bmp.FreeRow(1);  // not pinned any more: nothing
  EXPECT_EQ(std::memcmp(bmp.GetScanLine(1), "AAAA", 4), 0);
  EXPECT_EQ(std::memcmp(bmp.GetScanLine(2), "BBBB", 4), 0);
  EXPECT_EQ(bmp.GetScanLine(5)[0], 'x');
}

// With Access set to read only, the edit to row 0 is discarded when row 1 is requested, and the
// fill value 1 reads back.
TEST_P(FileLocation, ReadOnlyAccessDropsChanges) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(4, 2, ie8g));
  bmp.Fill(1);
  bmp.Access = iedRead;
  bmp.GetScanLine(0)[0] = 9;
  bmp.GetScanLine(1);
  bmp.Access = iedRead | iedWrite;
  EXPECT_EQ(bmp.GetScanLine(0)[0], 1);
}

// An unusable temporary folder does not fail Allocate; the pixels go to memory instead.
TEST_P(FileLocation, UncreatableFileSendsTheImageToMemory) {
  IEGlobalSettings().TempFolder = fTemp.File("no such folder");
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(10, 10, ie8g));
  EXPECT_EQ(bmp.Location(), ieMemory);
}

// In a 3-row image, row 0 from the top is row 3 - 1 - 0 = 2 from the bottom, in the file as in
// memory.
TEST_P(FileLocation, TopLeftOriginReversesFileRowsToo) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(4, 3, ie8g));
  bmp.Origin = ieboTOPLEFT;
  std::memcpy(bmp.GetScanLine(0), "LAST", 4);
  bmp.Origin = ieboBOTTOMLEFT;
  EXPECT_EQ(std::memcmp(bmp.GetScanLine(2), "LAST", 4), 0);
}

// Rows of 21 * 3 = 63 bytes; the file-backed image must match, row for row, a reference built by
// the sizing constructor.
TEST_P(FileLocation, EveryRowRoundTrips) {
  TIEBitmap bmp;
  bmp.MinFileSize = 0;
  bmp.FileBuffer().MapIntoMemory = GetParam();
  ASSERT_TRUE(bmp.Allocate(21, 17, ie24RGB));
  ASSERT_EQ(bmp.FileBuffer().IsMapped(), GetParam());
  WritePattern(bmp, 4);
  TIEBitmap reference(21, 17, ie24RGB);
  WritePattern(reference, 4);
  EXPECT_EQ(Rows(bmp), Rows(reference));
  TIEBitmap copy;
  copy.MinFileSize = 0;
  copy.Assign(&bmp);  // file to file
  EXPECT_EQ(copy.Location(), ieFile);
  EXPECT_EQ(Rows(copy), Rows(reference));
}

// The test names end in Mapped or Copies instead of a number.
INSTANTIATE_TEST_SUITE_P(MappedOrCopies, FileLocation, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Mapped" : "Copies"); });

}  // namespace
}  // namespace ie::test
