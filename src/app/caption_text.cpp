#include "app/caption_text.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <ctime>

namespace ie {

namespace {

bool Digits(const std::string& s, std::size_t at, std::size_t n) {
  for (std::size_t i = at; i < at + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "YYYY-MM-DD" of an EXIF date whose day is given in full.
std::string ExifDay(const std::string& exif) {
  if (exif.size() < 10 || !Digits(exif, 0, 4) || exif[4] != ':' || !Digits(exif, 5, 2) || exif[7] != ':' ||
      !Digits(exif, 8, 2))
    return {};
  // A camera without a clock writes zeros.
  if (exif.compare(0, 4, "0000") == 0 || exif.compare(5, 2, "00") == 0 || exif.compare(8, 2, "00") == 0) return {};
  return exif.substr(0, 4) + "-" + exif.substr(5, 2) + "-" + exif.substr(8, 2);
}

// "YYYY-MM-DD" of the day the file was last written, local time.
std::string FileDay(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  std::tm local{};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return {};
  char day[16];
  if (std::strftime(day, sizeof day, "%Y-%m-%d", &local) == 0) return {};
  return day;
}

}  // namespace

std::string CaptionText(TCaptionKind kind, const std::string& file, const std::string& dateTimeOriginal) {
  switch (kind) {
    case ckName: return std::filesystem::path(file).filename().string();
    case ckDate: {
      const std::string taken = ExifDay(dateTimeOriginal);
      return taken.empty() ? FileDay(file) : taken;
    }
    case ckNone: break;
  }
  return {};
}

}  // namespace ie
