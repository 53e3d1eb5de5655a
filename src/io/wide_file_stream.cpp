/*
 * Opens a file by name as a descriptor for the stream. fmCreate creates or truncates the file with
 * mode 0666 (less the umask). Any other Mode takes the access from its low two bits and a share
 * value from bits 4 to 7, where out-of-range values and folders raise EFOpenError.
 */
#include "io/wide_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sysutils.h"

namespace ie {

TIEWideFileStream::TIEWideFileStream(const std::string& FileName, std::uint16_t Mode)
    : fFileName(FileName) {
  if (Mode == fmCreate) {
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      // errno is saved before ExpandFileName and SysErrorMessage can overwrite it.
      const int err = errno;
      throw EFCreateError(ExpandFileName(FileName), SysErrorMessage(err));
    }
    fHandle = fd;
    return;
  }
  const int access = Mode & 0x3;
  const int share = (Mode >> 4) & 0xF;
  // An access above 2 or a share above 4 is refused with EINVAL before anything is opened.
  if (access > 2 || share > 4)
    throw EFOpenError(ExpandFileName(FileName), SysErrorMessage(EINVAL));
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  const int fd = ::open(FileName.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    throw EFOpenError(ExpandFileName(FileName), SysErrorMessage(err));
  }
  // A folder opens read-only on Linux; as a file stream it cannot be read.
  struct stat st {};
  // If fstat fails, the descriptor is kept; only a confirmed folder is closed and refused.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFOpenError(ExpandFileName(FileName), SysErrorMessage(EISDIR));
  }
  fHandle = fd;
}

}  // namespace ie
