// The settings file: what is written is read back by the next open; a file
// that is not ours is set aside with one line and the defaults apply; a
// value out of its range reads as its default.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QSize>
#include <QString>

#include "app/qt/user_settings.h"
#include "common/temp_dir.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Each test sets XDG_CONFIG_HOME inside a temporary folder, so settings are read and written there
// and nowhere else.
class UserSettingsTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir.Path() / "config" / "quennet-bitmaps" / "settings.ini"; }
  // Where a damaged file is moved: the same path with .damaged appended.
  fs::path Aside() const { return File().string() + ".damaged"; }
  void WriteFile(const std::string& bytes) const {
    fs::create_directories(File().parent_path());
    // Binary mode writes the bytes exactly, NUL and non-UTF-8 bytes included.
    std::ofstream(File(), std::ios::binary) << bytes;
  }

  TempDir dir;
  // Declared after dir because its initializer reads dir.Path(), and members are built in
  // declaration order.
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() / "config").c_str()};
};

TEST_F(UserSettingsTest, WhatIsSavedIsReadByTheNextOpen) {
  EXPECT_EQ(UserSettingsPath().toStdString(), File().string());
  // Folder names with what an INI file gives a meaning to.
  const QString texts[] = {QStringLiteral("/home/ana/Fotos, 2024"), QStringLiteral("/tmp/a;b=c #d [e]"),
                           QStringLiteral(" leading space"), QStringLiteral("Imágenes/año"),
                           QStringLiteral("\"quoted\" back\\slash")};
  {
    // Scoped so this object is gone before the next one reads the file back.
    TUserSettings s;
    s.SetNumber("Print/Scale", 1.25);
    s.SetChoice("MainWindow/List", 1);
    s.SetFlag("MainWindow/Maximized", true);
    s.SetSize("MainWindow/Size", QSize(900, 600));
    for (int i = 0; i < 5; ++i) s.SetText(QStringLiteral("Text/%1").arg(i), texts[i]);
    ASSERT_TRUE(s.Save());
  }
  ASSERT_TRUE(fs::is_regular_file(File())) << "the file and its folder are made";
  TUserSettings s;
  EXPECT_EQ(s.Number("Print/Scale", 0, 0, 10), 1.25);
  EXPECT_EQ(s.Choice("MainWindow/List", 0, 2), 1);
  EXPECT_TRUE(s.Flag("MainWindow/Maximized", false));
  EXPECT_EQ(s.Size("MainWindow/Size", QSize(743, 477)), QSize(900, 600));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Text(QStringLiteral("Text/%1").arg(i)), texts[i]) << i;
  EXPECT_FALSE(s.Has("MainWindow/Folder"));
  EXPECT_EQ(s.Text("MainWindow/Folder", "none"), "none");
}

TEST_F(UserSettingsTest, ADamagedFileIsSetAsideWithOneLineAndTheDefaultsApply) {
  // Each case builds one damaged form: the explicit length 22 keeps the NUL inside the string,
  // 0xff 0xfe is not UTF-8, and a folder holding a file cannot be read as a file.
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a NUL byte", [&] { WriteFile(std::string("[MainWindow]\nList=1\n\0\n", 22)); }},
      {"not UTF-8", [&] { WriteFile("[MainWindow]\nList=1\nFolder=/home/\xff\xfe\n"); }},
      {"unreadable: a folder in its place",
       [&] {
         fs::create_directories(File());
         std::ofstream(File() / "x") << "x";
       }},
  };
  for (const auto& c : cases) {
    // remove_all clears a plain file as well as the folder the third case leaves, so each case
    // starts fresh.
    fs::remove_all(File());
    fs::remove_all(Aside());
    c.make();
    testing::internal::CaptureStderr();
    {
      TUserSettings s;
      EXPECT_FALSE(s.Has("MainWindow/List")) << c.what;
      EXPECT_EQ(s.Choice("MainWindow/List", 0, 2), 0) << c.what;
      s.SetChoice("MainWindow/List", 1);
      EXPECT_TRUE(s.Save()) << c.what;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Exactly one line on stderr, and it names the .damaged path.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    EXPECT_NE(said.find(Aside().string()), std::string::npos) << c.what << ": " << said;
    EXPECT_TRUE(fs::exists(Aside())) << c.what;
    // A good file in its place, read without a word.
    testing::internal::CaptureStderr();
    // The file just saved took the damaged one's place, so it reads back with nothing on stderr.
    TUserSettings again;
    EXPECT_EQ(again.Choice("MainWindow/List", 0, 2), 1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
  }

  // With nowhere to set it aside, the file stays as it is and nothing is
  // written over it.
  fs::remove_all(Aside());
  // A non-empty folder at the .damaged path leaves nowhere to move the file.
  fs::create_directories(Aside());
  std::ofstream(Aside() / "x") << "x";
  const std::string damaged("List=1\n\0", 8);
  WriteFile(damaged);
  testing::internal::CaptureStderr();
  {
    TUserSettings s;
    EXPECT_EQ(s.Choice("List", 0, 2), 0);
    s.SetChoice("List", 1);
    // Save fails, and the damaged bytes, all eight with the NUL, stay as written.
    EXPECT_FALSE(s.Save());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(test::ReadFile(File()), damaged);
}

TEST_F(UserSettingsTest, ValuesOfTheWrongKindOrOutOfRangeReadAsDefaults) {
  WriteFile(
      "[V]\nBig=1e9\nNan=nan\nInf=inf\nWord=abc\nEmpty=\nOk=2.5\n"
      "Neg=-1\nHigh=2\nOne=one\nFine=1\n"
      "Yes=yes\nNo=false\n"
      "Small=100x100\nHuge=20000x600\nWide=wide\nThree=800x600x2\nMinus=-800x600\nGood=800x600\n");
  TUserSettings s;
  struct NumberCase {
    const char* key;
    double want;
  } numbers[] = {{"V/Big", 7}, {"V/Nan", 7}, {"V/Inf", 7}, {"V/Word", 7}, {"V/Empty", 7}, {"V/Ok", 2.5},
                 {"V/Missing", 7}};
  // Number(key, default, low, high): 1e9 is above 10, and nan, inf, a word and an empty value are
  // not usable numbers, so each reads as 7; 2.5 is kept.
  for (const auto& c : numbers) EXPECT_EQ(s.Number(c.key, 7, 0, 10), c.want) << c.key;
  struct ChoiceCase {
    const char* key;
    int want;
  } choices[] = {{"V/Neg", 0}, {"V/High", 0}, {"V/One", 0}, {"V/Ok", 0}, {"V/Fine", 1}};
  // With bound 2 only 0 and 1 are accepted: -1, 2, a word and 2.5 all read as the default 0.
  for (const auto& c : choices) EXPECT_EQ(s.Choice(c.key, 0, 2), c.want) << c.key;
  // yes is not taken as a flag value, so whichever default is passed comes back; false reads as
  // false.
  EXPECT_TRUE(s.Flag("V/Yes", true));
  EXPECT_FALSE(s.Flag("V/Yes", false));
  EXPECT_FALSE(s.Flag("V/No", true));
  // Each rejected or missing size reads as an invalid QSize, not as the QSize passed, while
  // 800x600 is kept.
  for (const char* key : {"V/Small", "V/Huge", "V/Wide", "V/Three", "V/Minus", "V/Missing"})
    EXPECT_FALSE(s.Size(key, QSize(743, 477)).isValid()) << key;
  EXPECT_EQ(s.Size("V/Good", QSize(743, 477)), QSize(800, 600));
}

}  // namespace
}  // namespace ie
