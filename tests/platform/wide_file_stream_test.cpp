/*
 * Checks how TIEWideFileStream opens files by mode: fmCreate makes or empties the file, and the
 * open modes give read, write or read-write access. Errors are EFOpenError or EFCreateError, with
 * the message "Cannot open/create file "<full path>". <reason>". A pipe, a device or a folder is
 * refused before anything can block on it. A mode out of range throws without creating or changing
 * the file. Message turns a thrown error into its text so the exact wording can be compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "platform/sysutils.h"
#include "platform/wide_file_stream.h"

namespace ie {
namespace {

using test::TempDir;

// Returns what() of any std::exception, or "(no error)" when nothing is thrown, so a missing error
// shows as a mismatched string.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(WideFileStream, CreateWritesAndReplaces) {
  TempDir dir;
  const std::string name = dir.File("día ñ 画像.bin");  // non-ASCII names round-trip
  {
    TIEWideFileStream s(name, fmCreate);
    s.WriteBuffer("hello", 5);
  }
  {
    // Opening an existing file with fmCreate empties it: "hello" is gone and the size is 0.
    TIEWideFileStream s(name, fmCreate);  // replaces: empty again
    EXPECT_EQ(s.Size(), 0);
    s.WriteBuffer("xy", 2);
  }
  TIEWideFileStream r(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(r.Size(), 2);
  char buf[3] = {};
  r.ReadBuffer(buf, 2);
  EXPECT_STREQ(buf, "xy");
  // A write on a read-only stream returns 0 bytes rather than throwing; a read on the write-only
  // stream below does the same.
  EXPECT_EQ(r.Write("q", 1), 0);  // opened read-only
}

TEST(WideFileStream, AccessModes) {
  TempDir dir;
  const std::string name = dir.Write("f.bin", "abc");
  {
    TIEWideFileStream w(name, fmOpenWrite | fmShareExclusive);
    w.WriteBuffer("Z", 1);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0);  // write-only
  }
  TIEWideFileStream rw(name, fmOpenReadWrite | fmShareDenyNone);
  // The earlier "Z" overwrote only the first byte without emptying the file, so appending "d" at
  // the end gives "Zbcd".
  rw.Seek(0, TSeekOrigin::soEnd);
  rw.WriteBuffer("d", 1);
  rw.SetPosition(0);
  char buf[5] = {};
  rw.ReadBuffer(buf, 4);
  EXPECT_STREQ(buf, "Zbcd");
}

TEST(WideFileStream, OpenErrorsNameTheFullPath) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // Run from the temporary folder so that the relative name resolves there; the expected message
  // shows the full path. The working folder is restored before any check.
  std::filesystem::current_path(dir.Path());
  const std::string msg = Message([] { TIEWideFileStream s("missing.bmp", 32); });
  std::filesystem::current_path(cwd);
  EXPECT_EQ(msg, "Cannot open file \"" + dir.File("missing.bmp") + "\". No such file or directory");
  EXPECT_THROW(TIEWideFileStream(dir.Path().string(), 32), EFOpenError);  // a folder
}

// A pipe with no writer would make an open, or a read, wait forever.
TEST(WideFileStream, OnlyRegularFilesOpenAndNothingWaits) {
  TempDir dir;
  const std::string fifo = dir.File("x.bmp");
  // A FIFO with no writer, which an ordinary open for reading would block on.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Message([&] { TIEWideFileStream s(fifo, fmOpenRead | fmShareDenyWrite); }),
            "Cannot open file \"" + fifo + "\". Not a regular file");
  EXPECT_EQ(Message([&] { TIEWideFileStream s(fifo, fmCreate); }),
            "Cannot create file \"" + fifo + "\". Not a regular file");
  // A character device is refused in the same way.
  EXPECT_EQ(Message([] { TIEWideFileStream s("/dev/null", fmOpenRead); }),
            "Cannot open file \"/dev/null\". Not a regular file");
  EXPECT_EQ(Message([&] { TIEWideFileStream s(dir.Path().string(), fmOpenRead); }),
            "Cannot open file \"" + dir.Path().string() + "\". Is a directory");
  // A regular file still reads in blocking mode as before.
  TIEWideFileStream r(dir.Write("plain.bin", "abc"), fmOpenRead);
  char buf[4] = {};
  EXPECT_EQ(r.Read(buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
}

TEST(WideFileStream, ModeOutOfRangeTouchesNothing) {
  TempDir dir;
  const std::string name = dir.Write("keep.bin", "data");
  // Each mode must throw, and the size check after the loop shows that no attempt emptied or wrote
  // the existing file.
  for (std::uint16_t mode : {std::uint16_t(3), std::uint16_t(0x50), std::uint16_t(0xF2)}) {
    EXPECT_THROW(TIEWideFileStream(name, mode), EFOpenError) << mode;
  }
  EXPECT_EQ(std::filesystem::file_size(name), 4u);
  // A missing file with a bad mode is not created either.
  EXPECT_THROW(TIEWideFileStream(dir.File("new.bin"), 3), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.bin")));
}

TEST(WideFileStream, CreateInUnwritableFolder) {
  // Root passes permission checks, so the read-only folder case cannot fail for root; a path below
  // a regular file fails for any user.
  if (geteuid() == 0) {
    // root writes anywhere; a path below a regular file can never be created.
    TempDir dir;
    const std::string file = dir.Write("plain", "x");
    EXPECT_THROW(TIEWideFileStream(file + "/child.bin", fmCreate), EFCreateError);
    return;
  }
  TempDir dir;
  std::filesystem::create_directory(dir.File("ro"));
  // 0555 takes write permission from the folder, so creating a file in it fails with "Permission
  // denied".
  chmod(dir.File("ro").c_str(), 0555);
  const std::string msg = Message([&] { TIEWideFileStream s(dir.File("ro/x.bin"), fmCreate); });
  EXPECT_EQ(msg, "Cannot create file \"" + dir.File("ro/x.bin") + "\". Permission denied");
}

}  // namespace
}  // namespace ie
