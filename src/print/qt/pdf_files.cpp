#include "print/qt/pdf_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <QDir>
#include <QStandardPaths>

#include "print/printer.h"

namespace ie {

namespace {

std::string S(const QString& s) { return s.toStdString(); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string PdfBaseName(const std::string& title) {
  std::string out;
  for (const char c : title) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') out += '_';
    else if (u >= 0x20 && u != 0x7F) out += c;
  }
  // No hidden file and no "." or "..": leading dots and blanks go.
  const auto first = out.find_first_not_of(". ");
  out = first == std::string::npos ? std::string() : out.substr(first);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Room for " (9999).pdf" within the usual 255-byte name limit, cut at a
  // character boundary.
  constexpr std::size_t kMax = 200;
  if (out.size() > kMax) {
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out.empty() ? "print" : out;
}

std::filesystem::path CreateUniquePdf(const std::filesystem::path& folder, const std::string& title) {
  const std::string base = PdfBaseName(title);
  for (int n = 1; n <= 9999; ++n) {
    const std::string name = n == 1 ? base + ".pdf" : base + " (" + std::to_string(n) + ").pdf";
    const std::filesystem::path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST)
      throw EPrinter("Cannot create file " + Quoted(path.string()) + ". " + SysErrorMessage(errno));
  }
  throw EPrinter("Cannot create file " + Quoted((folder / (base + ".pdf")).string()) +
                 ". Too many files of that name.");
}

std::filesystem::path PdfFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  std::error_code ec;
  if (!docs.isEmpty() && std::filesystem::is_directory(S(docs), ec)) return S(docs);
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path(S(QDir::homePath()));
}

}  // namespace ie
