#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/sysutils.h"
#include "platform/temp_files.h"

namespace ie {

namespace {

EStreamError WriteFailure(const std::string& name, int err) {
  return EStreamError("Cannot write file \"" + ReadableFileName(name) + "\". " +
                      SysErrorMessage(err));
}

// Gives `from` the name `to` unless a file or link already has it. Where
// the file system cannot rename on that condition, a hard link does the
// same; where it has no hard links either, the name is taken by an
// exclusive create and then replaced. Returns 0 or the errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& folder, const std::string& Descriptor,
                         const std::string& shownName, const std::string& replaces) {
  std::unique_ptr<TAtomicFile> made;
  if (const int err = TryCreate(folder, Descriptor, replaces, made); err != 0)
    throw EFCreateError(shownName, SysErrorMessage(err));
  std::swap(fHandle, made->fHandle);
  std::swap(fTempName, made->fTempName);
}

int TAtomicFile::TryCreate(const std::string& folder, const std::string& Descriptor,
                           const std::string& replaces, std::unique_ptr<TAtomicFile>& file) {
  mode_t mode = 0600;
  struct stat st {};
  if (!replaces.empty() && ::stat(replaces.c_str(), &st) == 0) mode &= st.st_mode;
  TLockedFile locked;
  if (const int err = TryCreateLockedFile(folder, Descriptor, mode, {}, locked); err != 0)
    return err;
  file.reset(new TAtomicFile());
  file->fHandle = locked.Handle;
  file->fTempName = locked.FileName;
  return 0;
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Close() noexcept {
  if (fHandle >= 0) ::close(fHandle);
  fHandle = -1;
}

void TAtomicFile::Discard() noexcept {
  Close();
  if (!fTempName.empty()) ::unlink(fTempName.c_str());
  fTempName.clear();
}

void TAtomicFile::Sync(const std::string& shownName) {
  if (fHandle < 0) throw EStreamError("The file is no longer open");
  if (::fsync(fHandle) != 0) {
    const int err = errno;
    Discard();
    throw WriteFailure(shownName, err);
  }
}

void TAtomicFile::CommitReplacing(const std::string& target) {
  Sync(target);
  // The file it replaces keeps its permissions; a new one has those of
  // any new file.
  struct stat st {};
  const bool replaces = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  ::fchmod(fHandle, replaces ? st.st_mode & 07777 : NewFileMode());
  if (::rename(fTempName.c_str(), target.c_str()) != 0) {
    const int err = errno;
    Discard();
    throw WriteFailure(target, err);
  }
  fTempName.clear();
  Close();
}

std::string TAtomicFile::CommitAsNew(const std::function<std::string(int n)>& nameFor, int count) {
  const std::string folder = FolderOf(fTempName);
  const std::string first = folder + "/" + nameFor(1);
  ::fchmod(fHandle, NewFileMode());
  Sync(first);
  for (int n = 1; n <= count; ++n) {
    const std::string name = folder + "/" + nameFor(n);
    const int err = RenameNoReplace(fTempName, name);
    if (err == 0) {
      fTempName.clear();
      Close();
      return name;
    }
    if (err != EEXIST) {
      Discard();
      throw WriteFailure(name, err);
    }
  }
  Discard();
  throw EStreamError("Cannot write file \"" + ReadableFileName(first) +
                     "\". Too many files of that name.");
}

std::string ReplaceableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    struct stat link {};
    // A link to nothing would have the file made wherever it points.
    if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      throw EFCreateError(path, "It is not a regular file.");
    if (err == ENOENT) return path;
    throw EFCreateError(path, SysErrorMessage(err));
  }
  if (!S_ISREG(st.st_mode)) throw EFCreateError(path, "It is not a regular file.");
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    throw EFCreateError(path, SysErrorMessage(errno));
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) throw EFCreateError(path, SysErrorMessage(errno));
  return real.get();
}

unsigned NewFileMode() {
  // The kernel tells the umask without changing it; setting it to read it
  // back would race with files other threads create meanwhile. Without
  // /proc, the usual 022.
  unsigned mask = 022;
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(f);
  }
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace ie
