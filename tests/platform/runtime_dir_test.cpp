/*
 * Checks how PrepareRuntimeDir picks the runtime folder. With XDG_RUNTIME_DIR unset or empty it
 * creates a "runtime-" folder of mode 0700 under TMPDIR, exports it and returns it. A value
 * already set is returned untouched and nothing is created. A folder found open to the group, a
 * link to a private folder, a regular file, or a TMPDIR that does not exist gives "" and leaves
 * the variable unset. ScopedEnv restores each variable when its scope ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "platform/runtime_dir.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Maps a null value to "(unset)", so an unset variable is told apart from one set to the empty
// string.
std::string Env() {
  const char* v = std::getenv("XDG_RUNTIME_DIR");
  return v != nullptr ? v : "(unset)";
}

// Keeps the permission bits along with setuid, setgid and sticky; a failed stat gives 0, which no
// expected mode equals.
mode_t Mode(const fs::path& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(RuntimeDir, UnsetTakesAPrivateFolderInTheTemporaryFolder) {
  TempDir dir;
  // TMPDIR ends in a slash here, and the parent check below holds only if that slash does not
  // carry into the returned path.
  ScopedEnv tmp("TMPDIR", (dir.Path().string() + "/").c_str());
  ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
  const std::string got = PrepareRuntimeDir();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(fs::path(got).parent_path(), dir.Path());
  EXPECT_TRUE(fs::path(got).filename().string().starts_with("runtime-")) << got;
  EXPECT_EQ(Env(), got);
  EXPECT_EQ(Mode(got), 0700u);
  // A second process finds it and takes it as it is.
  ScopedEnv again("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(PrepareRuntimeDir(), got);
}

TEST(RuntimeDir, AFolderSetOrNotOursAloneIsLeftAlone) {
  TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  {
    ScopedEnv set("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(PrepareRuntimeDir(), "/run/user/4242");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
  ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
  ASSERT_FALSE(PrepareRuntimeDir().empty());
  const fs::path folder = Env();
  // Unset by hand so that each later call has to find the folder left in TMPDIR rather than read
  // the variable.
  unsetenv("XDG_RUNTIME_DIR");
  // Open to others, a file, or a link to a private folder: none is taken.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(PrepareRuntimeDir(), "");
  EXPECT_EQ(Env(), "(unset)");
  EXPECT_EQ(Mode(folder), 0750u);
  fs::remove(folder);
  fs::create_directory(dir.Path() / "elsewhere");
  fs::permissions(dir.Path() / "elsewhere", fs::perms::owner_all);
  fs::create_directory_symlink(dir.Path() / "elsewhere", folder);
  EXPECT_EQ(PrepareRuntimeDir(), "");
  fs::remove(folder);
  // A regular file now sits at the folder's path.
  std::ofstream(folder.string()) << "x";
  EXPECT_EQ(PrepareRuntimeDir(), "");
  EXPECT_EQ(Env(), "(unset)");
}

TEST(RuntimeDir, NoTemporaryFolderGivesNone) {
  TempDir dir;
  ScopedEnv tmp("TMPDIR", (dir.Path() / "missing").c_str());
  ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(PrepareRuntimeDir(), "");
  EXPECT_EQ(Env(), "(unset)");
}

}  // namespace
}  // namespace ie
