// The platform's exceptions, error texts and machine facts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ie {

// Base of every error the core raises; what() is the message the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
};

// A silent abort: the error box shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}

 protected:
  explicit EAbort(const std::string& msg) : Exception(msg) {}
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
};

// "Cannot open file "%s". %s", the name made readable (ReadableFileName).
class EFOpenError : public EStreamError {
 public:
  EFOpenError(const std::string& fullPath, const std::string& sysText);
};

// "Cannot create file "%s". %s", the name made readable.
class EFCreateError : public EStreamError {
 public:
  EFCreateError(const std::string& fullPath, const std::string& sysText);
};

// An I/O error with its code; the message comes from the code table.
class EInOutError : public Exception {
  EInOutError(int code, const std::string& msg) : Exception(msg), fErrorCode(code) {}

 public:
  explicit EInOutError(int code);
  // From an errno value: the mapped codes get their table text, any other
  // value "I/O error %d" with the errno itself (never another code's text).
  static EInOutError FromErrno(int err);
  int ErrorCode() const { return fErrorCode; }

 private:
  int fErrorCode;
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Text of an I/O error code: 2 "File not found", 3 "Invalid filename", ...
std::string InOutErrorText(int code);

// Maps an errno value onto the I/O error code of the folder lists; 0 for an
// errno that has no code of its own.
int InOutCodeFromErrno(int err);

// The system's text for an errno value.
std::string SysErrorMessage(int err);

// Total physical memory in bytes, 0 when it cannot be had.
std::uint64_t TotalPhysicalMemory();

// The user's home folder: $HOME, else the password database's entry for
// the user; empty when neither gives one.
std::string HomeFolder();

// A file name as bytes (any bytes but NUL) made fit to show: valid UTF-8
// stays as it is, every other byte and every control character becomes
// "\xHH", so that the name can be told apart from any other.
std::string ReadableFileName(const std::string& name);

// $TMPDIR, else /tmp.
std::string SystemTempFolder();

// A name in the compiled-in drive-letter form ("C:\a\b\") as a path on this
// machine: the drive maps to the user's home folder, backslashes to slashes.
std::string MapDrivePath(const std::string& windowsPath);

// The absolute form of a path, without resolving links; the path itself when
// it cannot be had.
std::string ExpandFileName(const std::string& path);

// Lower- and upper-case of ASCII letters; other bytes (UTF-8 included) stay
// as they are.
std::string LowerCaseAscii(std::string s);
std::string UpperCaseAscii(std::string s);

}  // namespace ie
