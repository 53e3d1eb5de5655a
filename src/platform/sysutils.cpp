/*
 * Builds the platform's error objects and texts, and answers queries about the machine and paths.
 * InOutCodeFromErrno's codes feed both EInOutError::FromErrno and InOutErrorText's table. File
 * names in open and create errors pass through ReadableFileName, which rests on the strict UTF-8
 * check of Utf8Length.
 */
#include "platform/sysutils.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ie {

EFOpenError::EFOpenError(const std::string& fullPath, const std::string& sysText)
    : EStreamError("Cannot open file \"" + ReadableFileName(fullPath) + "\". " + sysText) {}

EFCreateError::EFCreateError(const std::string& fullPath, const std::string& sysText)
    : EStreamError("Cannot create file \"" + ReadableFileName(fullPath) + "\". " + sysText) {}

EInOutError::EInOutError(int code) : Exception(InOutErrorText(code)), fErrorCode(code) {}

// ENOENT maps to 2 and gets "File not found". An unmapped errno keeps its own value as the code,
// and the private constructor sets the message from that value directly, so it never takes a table
// text.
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
  // sysconf gives -1 for a value it cannot tell, and that becomes 0 rather than a bogus product.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // _SC_GETPW_R_SIZE_MAX may be -1 when there is no fixed limit, and 16384 bytes are used then.
  std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one
// (overlong forms, surrogates and values past U+10FFFF included).
static std::size_t Utf8Length(const std::string& s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = 0;
  // The second byte's range narrows after four leads: after E0 it is A0..BF (no overlong forms),
  // after ED 80..9F (no surrogates), after F0 90..BF, and after F4 80..8F (nothing past U+10FFFF).
  // The leads C0, C1 and F5..FF, and a lone continuation byte, give 0.
  unsigned lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

std::string ReadableFileName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t n = Utf8Length(name, i);
    // Only the bad byte is escaped, in lower-case hex, and the scan resumes at the next byte: "a",
    // 0xFF, "b" gives "a\xffb".
    if (n == 0 || c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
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
    // Any drive letter maps to the home folder: "C:\a\b\" with home /home/u gives /home/u/a/b/.
    // Without a home folder the base is "/" and the result is /a/b/.
    const std::string home = HomeFolder();
    std::string base = home.empty() ? std::string("/") : home;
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
  // absolute() joins a relative path to the current folder. lexically_normal then drops "." and
  // folds ".." by text alone, without touching the disk.
  auto abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return abs.lexically_normal().string();
}

std::string LowerCaseAscii(std::string s) {
  // Bytes from 0x80 up fall outside the tested range, so multi-byte UTF-8 passes through
  // unchanged.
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
