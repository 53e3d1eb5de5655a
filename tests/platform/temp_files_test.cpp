// Files of our own that a killed process leaves behind: their names, and the
// sweep that removes them and nothing else.
#include "platform/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

using test::TempDir;

TEST(TempFileName, IsDescriptorDashEightHexDigits) {
  EXPECT_EQ(TempFileName("IMG", 0), "IMG-00000000.tmp");
  EXPECT_EQ(TempFileName("IMG", 0xAB12), "IMG-0000AB12.tmp");
  EXPECT_EQ(TempFileName("X", 2147483646), "X-7FFFFFFE.tmp");
}

TEST(LockedFile, IsNewWithTheModeAskedFor) {
  TempDir dir;
  const TLockedFile f = CreateLockedFile(dir.Path().string() + "/", ".part", 0640);
  ASSERT_GE(f.Handle, 0);
  EXPECT_EQ(std::filesystem::path(f.FileName).parent_path(), dir.Path());
  struct stat st {};
  ASSERT_EQ(::fstat(f.Handle, &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0640u & ~mask) << "less the umask";
  ::close(f.Handle);
  EXPECT_THROW(CreateLockedFile(dir.File("missing"), "X", 0600), EFCreateError);
}

// Sets the file's modification time `age` seconds back.
void Age(const std::string& path, int age) {
  const timespec when[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, 0), 0);
}

// A process killed while it holds its file leaves the file behind; the next
// start removes it, and only it.
TEST(AbandonedFiles, ThoseOfAKilledProcessGoAndLiveOnesStay) {
  TempDir temp;
  const std::string dir = temp.Path().string();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    const TLockedFile f = CreateLockedFile(dir, "IMG", 0600);
    if (::write(fds[1], f.FileName.data(), f.FileName.size()) < 0) ::_exit(1);
    ::close(fds[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  const std::string abandoned(buf, static_cast<size_t>(n));
  ASSERT_TRUE(std::filesystem::exists(abandoned)) << "the kill left it behind";

  const TLockedFile live = CreateLockedFile(dir, "IMG", 0600);
  { std::ofstream(dir + "/IMG-123.tmp") << "not one of ours"; }
  { std::ofstream(dir + "/PIC-00000001.tmp") << "another descriptor"; }
  for (const std::string& f : {abandoned, live.FileName, dir + "/IMG-123.tmp", dir + "/PIC-00000001.tmp"})
    Age(f, 2 * kAbandonedAfterSeconds);
  EXPECT_EQ(RemoveAbandonedTempFiles(dir, "IMG"), 1);
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(live.FileName)) << "held by a live process";
  EXPECT_TRUE(std::filesystem::exists(dir + "/IMG-123.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/PIC-00000001.tmp"));
  EXPECT_EQ(RemoveAbandonedTempFiles(dir + "/missing", "IMG"), 0);
  ::close(live.Handle);
}

// In a shared folder (the temporary folder, where every user's jobs leave
// their files), the sweep removes this user's files only, even when it
// runs as root, who could remove any.
TEST(AbandonedFiles, AnotherUsersFileStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  TempDir temp;
  const std::string dir = temp.Path().string();
  const std::string theirs = dir + "/" + TempFileName("IMG", 1);
  const std::string mine = dir + "/" + TempFileName("IMG", 2);
  { std::ofstream(theirs) << "another user's"; }
  { std::ofstream(mine) << "mine"; }
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);  // nobody
  Age(theirs, 2 * kAbandonedAfterSeconds);
  Age(mine, 2 * kAbandonedAfterSeconds);
  EXPECT_EQ(RemoveAbandonedTempFiles(dir, "IMG"), 1);
  EXPECT_TRUE(std::filesystem::exists(theirs));
  EXPECT_FALSE(std::filesystem::exists(mine));
}

// A file younger than the grace period may be one whose creator has not
// locked it yet: it stays; one just past it goes.
TEST(AbandonedFiles, TheGracePeriodSparesYoungFiles) {
  TempDir temp;
  const std::string dir = temp.Path().string();
  const std::string young = dir + "/" + TempFileName("IMG", 1);
  const std::string old = dir + "/" + TempFileName("IMG", 2);
  { std::ofstream(young) << "young"; }
  { std::ofstream(old) << "old"; }
  Age(young, kAbandonedAfterSeconds - 5);
  Age(old, kAbandonedAfterSeconds + 5);
  EXPECT_EQ(kAbandonedAfterSeconds, 60);
  EXPECT_EQ(RemoveAbandonedTempFiles(dir, "IMG"), 1);
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_EQ(RemoveAbandonedTempFiles(dir, "IMG", 0), 1) << "no grace at all";
  EXPECT_FALSE(std::filesystem::exists(young));
}

// A range is read back whole, in order, across the pieces it goes in
// (over a megabyte, from an offset), and a file that ends first is told.
TEST(UnnamedFile, ARangeWrittenIsReadBackInPieces) {
  const test::TempDir dir;
  TFileHandle file;
  file.Handle = OpenUnnamedFile(dir.Path().string());
  ASSERT_GE(file.Handle, 0);
  std::string data(3 * (1 << 20) + 12345, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 13);
  ASSERT_EQ(WriteAllAt(file.Handle, data.data(), data.size(), 0), 0);
  std::string got;
  int pieces = 0;
  const auto append = [&](const unsigned char* p, std::size_t n) {
    got.append(reinterpret_cast<const char*>(p), n);
    ++pieces;
  };
  EXPECT_EQ(ReadRangeTo(file.Handle, 7, static_cast<std::int64_t>(data.size()) - 7, append), 0);
  EXPECT_GT(pieces, 1);
  EXPECT_TRUE(got == data.substr(7)) << "the range read back differs";
  got.clear();
  EXPECT_EQ(ReadRangeTo(file.Handle, static_cast<std::int64_t>(data.size()) - 5, 10, append), EIO);
}

}  // namespace
}  // namespace ie
