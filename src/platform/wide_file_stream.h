// The file stream through which the input/output layer opens every file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace ie {

// Mode values. 0xFF00 creates the file (read and write, replacing an existing
// one); otherwise the low two bits are the access and bits 4..7 the sharing.
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

// Opens FileName (UTF-8, any name the file system holds) by Mode. Raises
// EFOpenError / EFCreateError with the full path and the system's text, also
// for anything but a regular file (a folder, a pipe, a socket, a device),
// without waiting on it.
//
// Sharing: Linux has no mandatory sharing modes, and advisory locks bind only
// programs that ask for them, so the sharing bits are checked for range and
// otherwise have no effect. A file we open stays readable and writable by
// others as their permissions allow.
class TIEWideFileStream : public THandleStream {
 public:
  TIEWideFileStream(const std::string& FileName, std::uint16_t Mode);

  const std::string& FileName() const { return fFileName; }

 private:
  std::string fFileName;
};

}  // namespace ie
