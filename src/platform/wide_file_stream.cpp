#include "platform/wide_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sysutils.h"

namespace ie {
namespace {

// Opening never waits (a named pipe with no writer would block the open and
// every read), and only regular files are streams here: the reason why not,
// or "" for a regular file, which is then switched back to blocking reads.
std::string RefuseIrregular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return SysErrorMessage(errno);
  if (S_ISDIR(st.st_mode)) return SysErrorMessage(EISDIR);
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return "";
}

}  // namespace

TIEWideFileStream::TIEWideFileStream(const std::string& FileName, std::uint16_t Mode)
    : fFileName(FileName) {
  if (Mode == fmCreate) {
    const int fd =
        ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
      const int err = errno;
      throw EFCreateError(ExpandFileName(FileName), SysErrorMessage(err));
    }
    if (const std::string why = RefuseIrregular(fd); !why.empty()) {
      ::close(fd);
      throw EFCreateError(ExpandFileName(FileName), why);
    }
    fHandle = fd;
    return;
  }
  const int access = Mode & 0x3;
  const int share = (Mode >> 4) & 0xF;
  if (access > 2 || share > 4)
    throw EFOpenError(ExpandFileName(FileName), SysErrorMessage(EINVAL));
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  const int fd = ::open(FileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    throw EFOpenError(ExpandFileName(FileName), SysErrorMessage(err));
  }
  // A folder opens read-only on Linux, a pipe or a device opens too; as file
  // streams they cannot be read.
  if (const std::string why = RefuseIrregular(fd); !why.empty()) {
    ::close(fd);
    throw EFOpenError(ExpandFileName(FileName), why);
  }
  fHandle = fd;
}

}  // namespace ie
