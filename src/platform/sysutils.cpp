#include "platform/sysutils.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ie {

EFOpenError::EFOpenError(const std::string& fullPath, const std::string& sysText)
    : EStreamError("Cannot open file \"" + fullPath + "\". " + sysText) {}

EFCreateError::EFCreateError(const std::string& fullPath, const std::string& sysText)
    : EStreamError("Cannot create file \"" + fullPath + "\". " + sysText) {}

EInOutError::EInOutError(int code) : Exception(InOutErrorText(code)), fErrorCode(code) {}

EInOutError EInOutError::FromErrno(int err) {
  const int code = InOutCodeFromErrno(err);
  if (code != 0) return EInOutError(code);
  return EInOutError(err, "I/O error " + std::to_string(err));
}

std::string InOutErrorText(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

int InOutCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOSPC: return 101;
    default: return 0;
  }
}

std::string SysErrorMessage(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? std::string(text) : std::string("Unknown error ") + std::to_string(err);
}

std::uint64_t TotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string SystemTempFolder() {
  const char* t = std::getenv("TMPDIR");
  if (t && *t) return t;
  return "/tmp";
}

std::string MapDrivePath(const std::string& windowsPath) {
  std::string rest = windowsPath;
  // "X:" drive prefix, any letter: every drive is the home folder here.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    const char* home = std::getenv("HOME");
    std::string base = (home && *home) ? home : "/";
    rest = rest.substr(2);
    for (char& c : rest)
      if (c == '\\') c = '/';
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    return base == "/" ? rest : base + rest;
  }
  for (char& c : rest)
    if (c == '\\') c = '/';
  return rest;
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return abs.lexically_normal().string();
}

std::string LowerCaseAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string UpperCaseAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace ie
