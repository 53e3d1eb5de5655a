// The PDF files of the printer are named safely and never replace a file.
#include "print/qt/pdf_files.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "print/printer.h"

namespace ie {
namespace {

using test::ReadFile;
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
  for (const auto& c : cases) EXPECT_EQ(PdfBaseName(c.title), c.want) << c.title;
  const std::string cut = PdfBaseName(longTitle);
  EXPECT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut, longTitle.substr(0, 200));  // whole characters only
}

TEST(QtPrinterFiles, NewNamesNeverReplaceAFile) {
  TempDir dir;
  dir.Write("print.pdf", "mine");
  dir.Write("Report (2).pdf", "other");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), ""), dir.Path() / "print (2).pdf");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), ""), dir.Path() / "print (3).pdf");
  EXPECT_EQ(ReadFile(dir.File("print.pdf")), "mine");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "Report"), dir.Path() / "Report.pdf");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "Report"), dir.Path() / "Report (3).pdf");
  EXPECT_EQ(ReadFile(dir.File("Report (2).pdf")), "other");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "../x"), dir.Path() / "_x.pdf");
}

TEST(QtPrinterFiles, AFolderThatCannotBeWrittenIsNamedInTheError) {
  TempDir dir;
  const std::filesystem::path missing = dir.Path() / "gone";
  try {
    CreateUniquePdf(missing, "t");
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_NE(std::string(e.what()).find((missing / "t.pdf").string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ie
