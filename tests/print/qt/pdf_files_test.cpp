// The PDF files of the printer are named safely, appear only when whole and
// never replace a file by accident.
#include "print/qt/pdf_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QIODevice>

#include "common/temp_dir.h"
#include "platform/sysutils.h"
#include "platform/temp_files.h"
#include "print/printer.h"

namespace ie {
namespace {

using test::EntriesBesides;
using test::ReadFile;
using test::ScopedEnv;
using test::ScopedFileSizeLimit;
using test::TempDir;

TEST(QtPrinterFiles, TitleBecomesASafeBaseName) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  std::string longTitle;
  for (int i = 0; i < 150; ++i) longTitle += e;
  const struct {
    std::string title, want;
  } cases[] = {
      {"", "print"},
      {"Holiday 2026", "Holiday 2026"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "hidden"},
      {" . .. ", "print"},
      {"tab\there\x7F", "tabhere"},
      {"Fotograf\xC3\xAD" "a", "Fotograf\xC3\xAD" "a"},
  };
  // Slashes and backslashes become underscores, control characters and leading dots are dropped,
  // and a title left with nothing but dots and spaces becomes print, so "../../etc/passwd" ends as
  // "_.._etc_passwd".
  for (const auto& c : cases) EXPECT_EQ(PdfBaseName(c.title), c.want) << c.title;
  const std::string cut = PdfBaseName(longTitle);
  // 150 two-byte characters make 300 bytes; the name is capped at 200 bytes, which here ends
  // exactly after the 100th character.
  EXPECT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut, longTitle.substr(0, 200));  // whole characters only
}

// Writes `bytes` through the output and completes it.
std::string WriteAndComplete(TPdfOutput& out, const std::string& bytes) {
  out.Device().write(bytes.data(), static_cast<qint64>(bytes.size()));
  return out.Complete();
}

// Each test works in a fresh folder set as HOME, with a config folder inside it and
// XDG_DOCUMENTS_DIR unset, so new PDFs land directly in that folder.
class PdfOutput : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv home{"HOME", dir.Path().c_str()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() / "config").c_str()};
  ScopedEnv docs{"XDG_DOCUMENTS_DIR", nullptr};
};

TEST_F(PdfOutput, NewFilesNeverReplaceOneAndAppearOnlyWhenComplete) {
  dir.Write("print.pdf", "mine");
  dir.Write("Report (2).pdf", "other");
  auto out = TPdfOutput::ToNewFile("");
  out->Device().write("%PDF-");
  // Until Complete, the bytes go to one hidden temporary entry beside the existing files.
  EXPECT_EQ(EntriesBesides(dir.Path(), {"print.pdf", "Report (2).pdf"}).size(), 1u) << "written aside";
  EXPECT_EQ(EntriesBesides(dir.Path(), {"print.pdf", "Report (2).pdf"})[0].rfind(".quennet-pdf-", 0), 0u);
  // print.pdf is taken, so the empty title's default name print gets the suffix (2) and the
  // existing file keeps its content.
  EXPECT_EQ(out->Complete(), dir.File("print (2).pdf"));
  EXPECT_EQ(ReadFile(dir.File("print (2).pdf")), "%PDF-");
  EXPECT_EQ(ReadFile(dir.File("print.pdf")), "mine");
  EXPECT_EQ(WriteAndComplete(*TPdfOutput::ToNewFile("Report"), "r"), dir.File("Report.pdf"));
  // Report.pdf and Report (2).pdf now both exist, so the next free number is 3.
  EXPECT_EQ(WriteAndComplete(*TPdfOutput::ToNewFile("Report"), "r"), dir.File("Report (3).pdf"));
  EXPECT_EQ(ReadFile(dir.File("Report (2).pdf")), "other");
  EXPECT_EQ(WriteAndComplete(*TPdfOutput::ToNewFile("../x"), "x"), dir.File("_x.pdf"));
  { auto dropped = TPdfOutput::ToNewFile("never"); dropped->Device().write("half"); }
  // The output dropped without Complete removed its temporary entry, so only the completed files
  // remain.
  EXPECT_EQ(EntriesBesides(dir.Path(), {"print.pdf", "print (2).pdf", "Report.pdf", "Report (2).pdf",
                                "Report (3).pdf", "_x.pdf"}),
            std::vector<std::string>{})
      << "a job that did not complete leaves nothing";
}

TEST_F(PdfOutput, AFolderThatCannotBeWrittenIsNamedInTheError) {
  // HOME names a folder that does not exist; the error carries the full path of the file it meant
  // to create.
  ScopedEnv gone{"HOME", (dir.Path() / "gone").c_str()};
  try {
    TPdfOutput::ToNewFile("t");
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + (dir.Path() / "gone" / "t.pdf").string() +
                                         "\". No such file or directory");
  }
}

// File names are bytes: the file made is the file named, whatever the
// encoding, and the message shows the name readably.
TEST_F(PdfOutput, NamesThatAreNotTextAreWrittenAsGiven) {
  const std::string latin1 = dir.File("h\xe9");  // a Latin-1 home folder
  std::filesystem::create_directory(latin1);
  {
    ScopedEnv home1{"HOME", latin1.c_str()};
    EXPECT_EQ(PdfFolder(), latin1);
    EXPECT_EQ(WriteAndComplete(*TPdfOutput::ToNewFile(""), "a"), latin1 + "/print.pdf");
    EXPECT_EQ(ReadFile(latin1 + "/print.pdf"), "a");
  }
  const std::string odd = dir.File("\xfe\xfe.pdf");
  // A decoy named as a lossy text conversion of the odd name would be; it must stay untouched,
  // showing the raw bytes were used.
  dir.Write("\xef\xbf\xbd\xef\xbf\xbd.pdf", "the name Qt's text would make of it");
  EXPECT_EQ(WriteAndComplete(*TPdfOutput::ToFile(odd), "b"), odd);
  EXPECT_EQ(ReadFile(odd), "b");
  EXPECT_EQ(ReadFile(dir.File("\xef\xbf\xbd\xef\xbf\xbd.pdf")), "the name Qt's text would make of it");
  try {
    TPdfOutput::ToFile(dir.File("none/\xfe.pdf"));
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    // The unprintable byte appears escaped in the message.
    EXPECT_NE(std::string(e.what()).find("none/\\xfe.pdf"), std::string::npos) << e.what();
  }
}

TEST_F(PdfOutput, WithoutHomeTheFolderComesFromThePasswordDatabase) {
  // With HOME unset, the folder must still lie under the account's home folder and never be the
  // root.
  ScopedEnv unset{"HOME", nullptr};
  const std::string folder = PdfFolder();
  EXPECT_EQ(folder.rfind(HomeFolder(), 0), 0u) << folder;
  EXPECT_NE(folder, "/");
  EXPECT_NE(HomeFolder(), "");
}

// A write that fails (here past the process's file size limit, as on a full
// disc) leaves the file it was to replace as it was, and nothing else.
TEST_F(PdfOutput, AFailedWriteLeavesTheOldFileUntouched) {
  const std::string keep = dir.Write("keep.pdf", "precious");
  // 3 MiB of page data against a 1 MiB file size limit makes the write fail.
  const std::string page(3 << 20, 'p');
  auto out = TPdfOutput::ToFile(keep);
  {
    ScopedFileSizeLimit limit(1 << 20);
    out->Device().write(page.data(), static_cast<qint64>(page.size()));
    try {
      out->Complete();
      ADD_FAILURE() << "no error";
    } catch (const EPrinter& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + keep + "\". File too large");
    }
  }
  // The failed Complete leaves the original content and no temporary entry.
  EXPECT_EQ(ReadFile(keep), "precious");
  EXPECT_EQ(EntriesBesides(dir.Path(), {"keep.pdf"}), std::vector<std::string>{});
}

TEST_F(PdfOutput, TheSweepRemovesWhatAKilledJobLeft) {
  const std::string left = dir.Write(TempFileName(kPrintFileDescriptor, 7), "half a page");
  // Both access and modification times are set twice the abandonment age back, so the sweep treats
  // the file as left by a killed job.
  const timespec old[2] = {{std::time(nullptr) - 2 * kAbandonedAfterSeconds, 0},
                           {std::time(nullptr) - 2 * kAbandonedAfterSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), old, 0), 0);
  RemoveAbandonedPrintFiles();
  EXPECT_FALSE(std::filesystem::exists(left));
}

}  // namespace
}  // namespace ie
