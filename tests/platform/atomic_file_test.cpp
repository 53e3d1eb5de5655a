// Files that appear under their names only when whole, and the checks of a
// target before anything is written.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

using test::EntriesBesides;
using test::ReadFile;
using test::TempDir;

// Checks that one write() call takes the whole buffer, so a short write fails the test; ASSERT_EQ
// here returns only from this helper, not from the calling test.
void Write(const TAtomicFile& f, const std::string& bytes) {
  ASSERT_EQ(::write(f.Handle(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// An object dropped without a commit leaves the target as it was and removes its temporary file. A
// committed one swaps in the new bytes, keeps the target's 0640 mode, closes its handle to -1 and
// leaves no other entry.
TEST(AtomicFile, ReplacesOnlyWhenCommittedAndKeepsThePermissions) {
  TempDir dir;
  const std::string target = dir.Write("keep.pdf", "precious");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    TAtomicFile f(dir.Path().string(), ".part", target);
    EXPECT_EQ(FolderOf(f.TempName()), dir.Path().string());
    Write(f, "half a pa");
    EXPECT_EQ(ReadFile(target), "precious") << "not yet";
  }
  EXPECT_EQ(ReadFile(target), "precious") << "never committed";
  EXPECT_EQ(EntriesBesides(dir.Path(), {"keep.pdf"}), std::vector<std::string>{}) << "the temporary file is gone";

  TAtomicFile f(dir.Path().string(), ".part", target);
  Write(f, "the whole page");
  f.CommitReplacing(target);
  EXPECT_EQ(ReadFile(target), "the whole page");
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits that st_mode also holds.
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(f.Handle(), -1);
  EXPECT_EQ(EntriesBesides(dir.Path(), {"keep.pdf"}), std::vector<std::string>{});
}

// A failed stat gives 07777, which no expected mode equals, so a missing file fails the comparison
// instead of passing.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The umask for the life of the object.
struct ScopedUmask {
  // umask returns the previous mask; it is kept in old and put back by the destructor, so later
  // tests run under the mask they started with.
  explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old); }
  mode_t old;
};

// While it is written, the page is the owner's alone, and no more open than
// the file it replaces; whole, it has the mode that file had, or that of a
// new file. Under an open umask, so that a temporary file made like any new
// one would show.
TEST(AtomicFile, NobodyElseReadsThePageBeforeItIsWhole) {
  TempDir dir;
  const ScopedUmask open(0);
  // NewFileMode follows 0666 & ~umask: under umask 0 it is 0666, and under 027 it is 0666 & ~027 =
  // 0640, as checked below.
  EXPECT_EQ(NewFileMode(), 0666u);
  const struct {
    mode_t target;  // 0: no file to replace
    mode_t whileWritten, committed;
  } cases[] = {{0, 0600, 0666}, {0644, 0600, 0644}, {0600, 0600, 0600}, {0400, 0400, 0400}};
  for (const auto& c : cases) {
    // to_string prints the mode in decimal, so 0644 gives "t420.pdf". Each case still gets a
    // different file.
    const std::string target = dir.File("t" + std::to_string(c.target) + ".pdf");
    if (c.target != 0) {
      // dir.Write takes a name relative to the folder, so everything up to the last '/' is cut
      // off.
      dir.Write(target.substr(target.rfind('/') + 1), "old");
      ASSERT_EQ(::chmod(target.c_str(), c.target), 0);
    }
    TAtomicFile f(dir.Path().string(), ".part", target, target);
    // std::oct makes a failure message show the case's mode in octal, as it is written in cases.
    EXPECT_EQ(ModeOf(f.TempName()), c.whileWritten) << std::oct << c.target;
    f.CommitReplacing(target);
    EXPECT_EQ(ModeOf(target), c.committed) << std::oct << c.target;
  }
  // This second mask is restored first when scopes end, back to 0, and then open restores the mask
  // the test began with.
  const ScopedUmask usual(027);
  EXPECT_EQ(NewFileMode(), 0640u);
  TAtomicFile f(dir.Path().string(), ".part", dir.File("new.pdf"));
  EXPECT_EQ(ModeOf(f.TempName()), 0600u);
  const std::string name = f.CommitAsNew([](int) { return std::string("new.pdf"); }, 1);
  EXPECT_EQ(ModeOf(name), 0640u);
}

// print.pdf is a real file and "print (2).pdf" is a dangling link. Both count as taken, so with
// nine names allowed the page lands on number 3.
TEST(AtomicFile, NewNamesNeverReplaceAFile) {
  TempDir dir;
  dir.Write("print.pdf", "mine");
  ASSERT_EQ(::symlink("nowhere", dir.File("print (2).pdf").c_str()), 0);
  const auto name = [](int n) {
    return n == 1 ? std::string("print.pdf") : "print (" + std::to_string(n) + ").pdf";
  };
  TAtomicFile f(dir.Path().string(), ".part", dir.File("print.pdf"));
  Write(f, "page");
  EXPECT_EQ(f.CommitAsNew(name, 9), dir.File("print (3).pdf"));
  EXPECT_EQ(ReadFile(dir.File("print (3).pdf")), "page");
  EXPECT_EQ(ReadFile(dir.File("print.pdf")), "mine");

  TAtomicFile full(dir.Path().string(), ".part", dir.File("print.pdf"));
  try {
    // With a limit of 3, all three names are taken, so the commit must throw and must not leave
    // its temporary file behind.
    full.CommitAsNew(name, 3);
    FAIL() << "every name is taken";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("Too many files"), std::string::npos) << e.what();
  }
  EXPECT_EQ(EntriesBesides(dir.Path(), {"print.pdf", "print (2).pdf", "print (3).pdf"}),
            std::vector<std::string>{});
}

// Processes that commit at the same instant all get names of their own.
TEST(AtomicFile, RacingWritersGetDistinctNames) {
  TempDir dir;
  constexpr int kWriters = 6;
  std::vector<pid_t> children;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // Each child writes its page and then blocks on the pipe. Because the parent closes the write
  // end, every read returns at end of file together, so the six commits race.
  for (int i = 0; i < kWriters; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      TAtomicFile f(dir.Path().string(), ".part", "x");
      const std::string body = "writer " + std::to_string(i);
      if (::write(f.Handle(), body.data(), body.size()) < 0) ::_exit(1);
      char c;
      if (::read(go[0], &c, 1) < 0) ::_exit(1);  // all start together
      f.CommitAsNew([](int n) { return "p" + std::to_string(n) + ".pdf"; }, 100);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // end of file: every writer goes
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> bodies;
  // If two writers had shared a name, one body would be lost and the set would hold fewer than
  // six.
  for (int n = 1; n <= kWriters; ++n) bodies.insert(ReadFile(dir.File("p" + std::to_string(n) + ".pdf")));
  EXPECT_EQ(bodies.size(), static_cast<std::size_t>(kWriters));
  // Exactly six entries shows that no temporary file and no unexpected name was left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), kWriters);
}

TEST(AtomicFile, AFolderThatTakesNoFileIsNamedWithTheTarget) {
  TempDir dir;
  try {
    // The folder does not exist. The error must name the target path, followed by the system's
    // message.
    TAtomicFile f(dir.File("missing"), ".part", dir.File("missing/out.pdf"));
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.File("missing/out.pdf") +
                                         "\". No such file or directory");
  }
}

TEST(ReplaceableFile, OnlyRegularFilesAndNewNames) {
  TempDir dir;
  const std::string file = dir.Write("a.pdf", "x");
  ASSERT_EQ(::mkfifo(dir.File("fifo.pdf").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(file.c_str(), dir.File("link.pdf").c_str()), 0);
  ASSERT_EQ(::symlink("nothing", dir.File("dangling.pdf").c_str()), 0);
  std::filesystem::create_directory(dir.File("folder.pdf"));

  // Regular files and absent names come back unchanged. A link comes back as the file it points
  // to. A fifo, a device, a folder or a dangling link raises EFCreateError.
  EXPECT_EQ(ReplaceableFile(file), file);
  EXPECT_EQ(ReplaceableFile(dir.File("new.pdf")), dir.File("new.pdf"));
  EXPECT_EQ(ReplaceableFile(dir.File("link.pdf")), file) << "the file the link names";
  for (const std::string& bad :
       {dir.File("fifo.pdf"), std::string("/dev/null"), dir.File("folder.pdf"), dir.File("dangling.pdf")}) {
    try {
      ReplaceableFile(bad);
      ADD_FAILURE() << bad << " taken";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + bad + "\". It is not a regular file.");
    }
  }
  // A name under a regular file cannot be created, so it is refused.
  EXPECT_THROW(ReplaceableFile(dir.File("a.pdf/inside")), EFCreateError);
  // Root ignores permission bits, so the read-only check runs only for other users.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_THROW(ReplaceableFile(file), EFCreateError) << "a file that may not be written";
  }
}

// The root path stays "/", and a bare name gives ".", not an empty string.
TEST(FolderOf, Paths) {
  EXPECT_EQ(FolderOf("/a/b/c.pdf"), "/a/b");
  EXPECT_EQ(FolderOf("/c.pdf"), "/");
  EXPECT_EQ(FolderOf("c.pdf"), ".");
  EXPECT_EQ(FolderOf("a/c.pdf"), "a");
}

}  // namespace
}  // namespace ie
