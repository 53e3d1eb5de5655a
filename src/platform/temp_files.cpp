/*
 * Creates and removes temporary files: unnamed scratch files, and named files that a process marks
 * as in use with an exclusive flock held while its descriptor is open. TryCreateLockedFile creates
 * names drawn by TempFileName with O_EXCL, drawing a new one on each clash.
 * RemoveAbandonedTempFiles later deletes files of that form whose lock it can take, and a live
 * holder prevents that. The positioned read and write helpers return errno values instead of
 * throwing.
 */
#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "platform/sysutils.h"

namespace ie {

std::string TempFileName(const std::string& Descriptor, std::uint32_t number) {
  char hex[16];
  // Eight upper-case hex digits: Descriptor "scan" and number 255 give "scan-000000FF.tmp".
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(number));
  return Descriptor + "-" + hex + ".tmp";
}

int OpenUnnamedFile(const std::string& folder) {
  // O_TMPFILE makes a file with no name at all. Where it is refused, a named file is made and
  // unlinked at once, so only the descriptor reaches it either way. The result is -1 when both
  // fail.
  int handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle < 0) {
    std::string name = folder + "/.quennet-XXXXXX";
    handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle >= 0) ::unlink(name.c_str());
  }
  return handle;
}

TFileHandle::~TFileHandle() {
  if (Handle >= 0) ::close(Handle);
}

int WriteAllAt(int handle, const void* data, std::size_t size, std::int64_t at) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(handle, p + done, size - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // A write that moves no bytes would loop for ever, so it is reported as ENOSPC. pwrite leaves
    // the descriptor's offset untouched.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadAllAt(int handle, void* data, std::size_t size, std::int64_t at) {
  auto* p = static_cast<unsigned char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pread(handle, p + done, size - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // End of file before size bytes is reported as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadRangeTo(int handle, std::int64_t at, std::int64_t size,
                const std::function<void(const unsigned char*, std::size_t)>& out) {
  // Chunks of at most 1 MiB go to out in order. On an error, the chunks before it have already
  // been delivered.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 20)));
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, static_cast<std::int64_t>(buffer.size())));
    if (const int err = ReadAllAt(handle, buffer.data(), n, at + done)) return err;
    out(buffer.data(), n);
    done += static_cast<std::int64_t>(n);
  }
  return 0;
}

namespace {

std::uint32_t RandomNameNumber() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<std::uint32_t>(0, 2147483646)(engine);
}

// "<Descriptor>-XXXXXXXX.tmp", as TempFileName draws them.
bool IsTempFileName(const std::string& name, const std::string& Descriptor) {
  const std::size_t n = Descriptor.size();
  // After the descriptor come '-', eight hex digits and ".tmp", 13 bytes in all.
  if (name.size() != n + 13 || name.compare(0, n, Descriptor) != 0 || name[n] != '-' ||
      name.compare(n + 9, 4, ".tmp") != 0)
    return false;
  // Only the upper-case letters that %08X writes are accepted.
  for (std::size_t i = n + 1; i < n + 9; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i])) && !(name[i] >= 'A' && name[i] <= 'F'))
      return false;
  return true;
}

}  // namespace

int TryCreateLockedFile(const std::string& folder, const std::string& Descriptor, mode_t mode,
                        const std::function<std::uint32_t()>& numbers, TLockedFile& file) {
  // Trailing slashes are trimmed and one added back, so "/tmp/" and "/tmp" give the same names
  // while the root stays "/".
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  // A shared folder may hold a planted file or link under the name we draw:
  // O_EXCL never opens it, and a new name is drawn instead.
  constexpr int kAttempts = 1000;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A caller's numbers function replaces the random draw. FileName keeps the last name tried
    // even on failure, and CreateLockedFile puts it in its error.
    file.FileName = dir + TempFileName(Descriptor, numbers ? numbers() : RandomNameNumber());
    const int fd =
        ::open(file.FileName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      // Our own new file: the lock cannot be refused. It marks the file as
      // in use until the descriptor closes, also when the process dies.
      ::flock(fd, LOCK_EX | LOCK_NB);
      file.Handle = fd;
      return 0;
    }
    // EEXIST and EINTR draw another name; any other errno ends the search. 1000 clashes in a row
    // give EEXIST.
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

TLockedFile CreateLockedFile(const std::string& folder, const std::string& Descriptor, mode_t mode,
                             const std::function<std::uint32_t()>& numbers) {
  TLockedFile file;
  if (const int err = TryCreateLockedFile(folder, Descriptor, mode, numbers, file); err != 0)
    throw EFCreateError(file.FileName, SysErrorMessage(err));
  return file;
}

int RemoveAbandonedTempFiles(const std::string& folder, const std::string& Descriptor,
                             int minAgeSeconds) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(d, ::closedir);
  const int dirFd = ::dirfd(d);
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!IsTempFileName(name, Descriptor)) continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Links, non-regular files, files of other users and files modified fewer than minAgeSeconds
    // ago are skipped.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < minAgeSeconds) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A live holder has the lock; a dead process's lock died with it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    ::close(fd);
  }
  // The count of files removed; a folder that cannot be opened gives 0.
  return removed;
}

}  // namespace ie
