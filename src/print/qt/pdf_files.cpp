#include "print/qt/pdf_files.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <filesystem>

#include <QFile>
#include <QIODevice>
#include <QStandardPaths>

#include "image/iesettings.h"
#include "platform/atomic_file.h"
#include "platform/sysutils.h"
#include "platform/temp_files.h"
#include "platform/termination.h"
#include "print/printer.h"

namespace ie {

// Writes straight to a file descriptor, in large pieces, keeping the first
// error: Qt's PDF writer does not look at what its writes return. After a
// stop signal the writes fail at once, so that the job ends quickly.
class TFileDevice final : public QIODevice {
 public:
  explicit TFileDevice(int handle) : fHandle(handle) { open(QIODevice::WriteOnly); }

  // Writes what is buffered; the errno value of the first failed write, 0
  // when every one went through.
  int Flush() {
    const char* p = fBuffer.data();
    std::size_t left = fBuffer.size();
    while (fError == 0 && left > 0) {
      const ssize_t n = ::write(fHandle, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fError = n < 0 ? errno : EIO;
      else p += n, left -= static_cast<std::size_t>(n);
    }
    fBuffer.clear();
    return fError;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    if (fError == 0 && TerminationSignal() != 0) fError = EINTR;
    if (fError != 0) return -1;
    fBuffer.append(data, static_cast<std::size_t>(len));
    if (fBuffer.size() >= kChunk) Flush();
    return fError == 0 ? len : -1;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  int fHandle;
  int fError = 0;
  std::string fBuffer;
};

namespace {

// Built piece by piece: g++'s optimiser takes a literal prepended to a
// temporary string for an overlapping copy.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  out += ReadableFileName(s);
  out += '"';
  return out;
}

// Copies the whole file to standard output; 0 or the errno value of the
// read or write that failed (EPIPE for a reader that went away).
// ETerminated after a stop signal, also while a pipe or socket is full: a
// reader that holds it open and never reads cannot hold the job.
int CopyToStandardOutput(int handle) {
  struct stat st {};
  const bool regular = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  // A pipe or socket that polls writable has room for PIPE_BUF bytes: a
  // write of no more never blocks, so the wait is in poll, which a signal
  // ends whatever SA_RESTART says, and which also watches for one.
  const std::size_t piece = regular ? std::size_t{1} << 20 : PIPE_BUF;
  std::string buffer(1 << 20, '\0');
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(handle, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    at += n;
    for (ssize_t done = 0; done < n;) {
      CheckTermination();
      if (!regular) {
        pollfd p[2] = {{STDOUT_FILENO, POLLOUT, 0}, {TerminationHandle(), POLLIN, 0}};
        if (::poll(p, p[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return errno;
        if (p[0].revents == 0) continue;
      }
      const std::size_t size = std::min(piece, static_cast<std::size_t>(n - done));
      const ssize_t w = ::write(STDOUT_FILENO, buffer.data() + done, size);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
  }
}

// Runs `f`, turning the platform's file errors into the printer's.
template <typename F>
auto AsPrinterError(F&& f) {
  try {
    return f();
  } catch (const EStreamError& e) {
    throw EPrinter(e.what());
  }
}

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

std::string PdfName(const std::string& base, int n) {
  return n == 1 ? base + ".pdf" : base + " (" + std::to_string(n) + ").pdf";
}

std::string PdfFolder() {
  const std::string home = HomeFolder();
  if (home.empty())
    throw EPrinter("There is no home folder for the PDF file: HOME is not set, and the user "
                   "has no entry in the password database");
  std::string docs = home + "/Documents";
  // Qt knows where the desktop keeps documents, but holds names as text:
  // its answer counts only when the home folder it starts from is $HOME
  // and is valid text.
  const char* env = std::getenv("HOME");
  if (env && *env && ReadableFileName(home) == home) {
    const QString qt = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!qt.isEmpty()) docs = QFile::encodeName(qt).toStdString();
  }
  std::error_code ec;
  return std::filesystem::is_directory(docs, ec) ? docs : home;
}

void RemoveAbandonedPrintFiles() {
  RemoveAbandonedTempFiles(IETempFolder(), kPrintFileDescriptor);
  try {
    RemoveAbandonedTempFiles(PdfFolder(), kPrintFileDescriptor);
  } catch (const EPrinter&) {
    // No PDF folder, nothing left in it.
  }
}

TPdfOutput::TPdfOutput(TKind kind, const std::string& folder, const std::string& target)
    : fKind(kind), fTarget(target), fFolder(folder) {
  // What the messages name: the file the user knows, or for a file that
  // never gets a name of its own, the folder it is written in.
  fShown = kind == okFile      ? "file " + Quoted(target)
           : kind == okNewFile ? "file " + Quoted(folder + "/" + PdfName(target, 1))
                               : "the job's file in the temporary folder " + Quoted(folder);
  if (const int err = TAtomicFile::TryCreate(folder, kPrintFileDescriptor,
                                             kind == okFile ? target : std::string(), fFile);
      err != 0)
    throw EPrinter("Cannot create " + fShown + ". " + SysErrorMessage(err));
  fDevice = std::make_unique<TFileDevice>(fFile->Handle());
}

TPdfOutput::~TPdfOutput() = default;

std::unique_ptr<TPdfOutput> TPdfOutput::ToFile(const std::string& path) {
  const std::string file = AsPrinterError([&] { return ReplaceableFile(path); });
  // What a killed job left beside this target goes, as the start-up sweep
  // does in the folders it knows.
  RemoveAbandonedTempFiles(FolderOf(file), kPrintFileDescriptor);
  return std::unique_ptr<TPdfOutput>(new TPdfOutput(okFile, FolderOf(file), file));
}

std::unique_ptr<TPdfOutput> TPdfOutput::ToNewFile(const std::string& title) {
  return std::unique_ptr<TPdfOutput>(new TPdfOutput(okNewFile, PdfFolder(), PdfBaseName(title)));
}

std::unique_ptr<TPdfOutput> TPdfOutput::ToSpool() {
  return std::unique_ptr<TPdfOutput>(new TPdfOutput(okSpool, IETempFolder(), {}));
}

std::unique_ptr<TPdfOutput> TPdfOutput::ToStandardOutput() {
  return std::unique_ptr<TPdfOutput>(new TPdfOutput(okStandardOutput, IETempFolder(), {}));
}

QIODevice& TPdfOutput::Device() { return *fDevice; }

int TPdfOutput::Handle() const { return fFile->Handle(); }

void TPdfOutput::CheckWrites() {
  const int err = fDevice->Flush();
  CheckTermination();
  if (err == 0) return;
  fFile->Discard();
  throw EPrinter("Cannot write " + fShown + ". " + SysErrorMessage(err));
}

std::string TPdfOutput::Complete() {
  CheckWrites();
  switch (fKind) {
    case okSpool: return fFile->TempName();
    case okStandardOutput:
      if (const int copyErr = CopyToStandardOutput(fFile->Handle()); copyErr != 0)
        throw EPrinter("Cannot write the PDF to standard output. " + SysErrorMessage(copyErr));
      return "-";
    case okFile: AsPrinterError([&] { fFile->CommitReplacing(fTarget); }); return fTarget;
    case okNewFile:
      return AsPrinterError([&] {
        return fFile->CommitAsNew([&](int n) { return PdfName(fTarget, n); }, 9999);
      });
  }
  return {};
}

}  // namespace ie
