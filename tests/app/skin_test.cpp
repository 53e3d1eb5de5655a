/*
 * Tests the skin code from folder to parsed data. They cover which files in a skins folder count
 * as skins, and how the list puts the built-in skins first. They cover how the selector orders its
 * entries and moves between them on keys, and how a window snaps to the edges of a screen area.
 * Every built-in skin is parsed and checked for fonts, button colours, a distinct window colour
 * and text contrast. A sample skin, kGood, is read section by section and then damaged in many
 * ways to pin each error message and the line and size limits. Last, it is loaded from real files,
 * a missing file and a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/skin_builtin.h"
#include "app/skin_file.h"
#include "app/skin_list.h"
#include "common/temp_dir.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Names = std::vector<std::string>;

// Names and order of the built-in skins as SkinList lists them first and BuiltInSkins yields them;
// the tests compare whole vectors, so the order matters.
const Names kBuiltIn = {"Notes Plastic (internal)", "Jeans (internal)",
                        "Blue Shadows (internal)",  "Material Paper (internal)",
                        "Fluent Night (internal)",  "SketchPad (internal)"};

// Takes its argument by value and sorts that copy, so listings whose order the code under test
// does not fix can still be compared.
Names Sorted(Names v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SkinList, FolderEntriesThatAreSkins) {
  TempDir dir;
  const fs::path f = dir.Path() / "Skins";
  fs::create_directories(f / "Folder.asz");  // a folder, not a skin
  fs::create_directories(f / "Sub");
  // The expected result keeps only names ending in lower-case ".asz" with no leading dot.
  // Dark.ASZ, Plain.Asz, .hidden.asz, .asz, Twice.asz.bak and notes.txt all drop out, while a
  // space and a non-ASCII letter are kept.
  for (const char* name : {"Dark.asz", "Dark.ASZ", ".hidden.asz", "Light.asz", "Plain.Asz",
                           "notes.txt", "Twice.asz.bak", "a b.asz", ".asz", "Lönne.asz"})
    std::ofstream(f / name) << "x";
  // A link counts as what it points to; a dangling one is skipped.
  fs::create_symlink(f / "Light.asz", f / "Linked.asz");
  fs::create_symlink(f / "missing", f / "Dangling.asz");
  // A named pipe with the skin suffix is missing from the expected list, so an entry must be a
  // regular file, or a link to one, to count.
  ASSERT_EQ(::mkfifo((f / "Pipe.asz").c_str(), 0600), 0);

  // Listed names lose their ".asz" suffix, and Linked appears beside Light although both reach the
  // same file.
  EXPECT_EQ(Sorted(FolderSkinNames(f.string())),
            Sorted({"Dark", "Light", "Linked", "a b", "Lönne"}));

  // The same name as a folder is not listed.
  const fs::path g = dir.Path() / "Other";
  fs::create_directories(g / "Dark.asz");
  EXPECT_TRUE(FolderSkinNames(g.string()).empty());

  Names all = SkinList(f.string());
  // Six built-in skins plus the five folder skins above make 11 entries.
  ASSERT_EQ(all.size(), kBuiltIn.size() + 5);
  EXPECT_EQ(Names(all.begin(), all.begin() + 6), kBuiltIn) << "built-in skins come first";
}

TEST(SkinList, NoFolderGivesTheBuiltInSkinsOnly) {
  TempDir dir;
  // A folder that does not exist is no error: only the built-ins come back, in their fixed order.
  EXPECT_EQ(SkinList((dir.Path() / "absent").string()), kBuiltIn);
  // SelectorEntries puts "Standard theme" in front and sorts the rest by name, unlike SkinList's
  // fixed built-in order.
  EXPECT_EQ(SelectorEntries(SkinList((dir.Path() / "absent").string())),
            (Names{"Standard theme", "Blue Shadows (internal)", "Fluent Night (internal)",
                   "Jeans (internal)", "Material Paper (internal)", "Notes Plastic (internal)",
                   "SketchPad (internal)"}));
}

TEST(SkinList, SelectorOrderIgnoresLetterCase) {
  // Plain byte order would give Alpha, Gamma, alpha2, beta; the expected order ignores case, and
  // "Standard theme" stays first without being sorted in.
  EXPECT_EQ(SelectorEntries({"beta", "Alpha", "Gamma", "alpha2"}),
            (Names{"Standard theme", "Alpha", "alpha2", "beta", "Gamma"}));
}

TEST(SkinList, SelectorKeys) {
  using K = TSelectorKey;
  // open picks between the grid moves and the single steps described below; first is the lowest
  // index the cases let a key reach; want is the expected index, or -1.
  struct Case {
    bool open;
    int current, count, first;
    K key;
    int want;
  };
  // 20 entries: rows of 3 open, a line of steps closed.
  const Case cases[] = {
      {true, 4, 20, 0, K::Left, 3},       {true, 4, 20, 0, K::Right, 5},
      {true, 4, 20, 0, K::Up, 1},         {true, 4, 20, 0, K::Down, 7},
      {true, 1, 20, 0, K::Up, 0},         {true, 18, 20, 0, K::Down, 19},
      {true, 2, 20, 0, K::PageDown, 17},  {true, 17, 20, 0, K::PageUp, 2},
      {true, 10, 20, 0, K::PageDown, 19}, {true, 10, 20, 0, K::PageUp, 0},
      {true, 10, 20, 0, K::Home, 0},      {true, 10, 20, 0, K::End, 19},
      {true, 0, 20, 0, K::Left, 0},       {true, 19, 20, 0, K::Right, 19},
      {false, 4, 20, 0, K::Up, 3},        {false, 4, 20, 0, K::Down, 5},
      {false, 4, 20, 0, K::Left, 3},      {false, 4, 20, 0, K::Right, 5},
      {false, 4, 20, 0, K::PageUp, 3},    {false, 4, 20, 0, K::PageDown, 5},
      {false, 4, 20, 0, K::Home, 0},      {false, 4, 20, 0, K::End, 19},
      {false, 19, 20, 0, K::Down, 19},    {false, 0, 20, 0, K::Up, 0},
      // "Standard theme" (entry 0) cannot be reached while skinning is off.
      {false, 0, 20, 1, K::Right, 1},     {false, 0, 20, 1, K::Left, -1},
      {false, 3, 20, 1, K::Home, 1},      {true, 2, 20, 1, K::Up, 1},
      {true, 5, 20, 1, K::PageUp, 1},     {true, 0, 20, 1, K::Down, 1},
      {false, 0, 1, 1, K::End, -1},
  };
  // Open: Left and Right move 1, Up and Down move 3 (from 4, Up gives 1 and Down gives 7), and
  // PageUp and PageDown move 15 (2 to 17 and back), stopping at 0 or 19. Closed: every direction
  // key moves one step. With first 1, Up from 2 and PageUp from 5 stop at 1, and -1 is expected
  // when nothing from first onwards lies that way (Left from 0, End with a single entry).
  for (const Case& c : cases)
    EXPECT_EQ(SelectorKeyTarget(c.open, c.current, c.count, c.first, c.key), c.want)
        << (c.open ? "open" : "closed") << " from " << c.current << " key "
        << static_cast<int>(c.key) << " first " << c.first;
}

TEST(SkinList, SnapToScreenEdges) {
  struct Case {
    int x, y, wantX, wantY;
  };
  // A 300 x 200 window on the area (0, 0, 1000, 800), buffer 5.
  const Case cases[] = {
      {3, 100, 0, 100},   {-5, 100, 0, 100},   {6, 100, 6, 100},     {696, 40, 700, 40},
      {705, 40, 700, 40}, {694, 40, 694, 40},  {100, 4, 100, 0},     {100, 604, 100, 600},
      {2, 598, 0, 600},   {500, 300, 500, 300},
  };
  // A side snaps when it lies within 5 pixels of the area's edge, inside or out: x 3 and -5 go to
  // 0 but 6 stays. The right side at x 696 is 996, 4 short of 1000, so x becomes 700, while 694 (6
  // short) stays, and 2,598 snaps on both axes.
  for (const Case& c : cases) {
    const TSnapPoint p = SnapToEdges(c.x, c.y, 300, 200, 0, 0, 1000, 800, 5);
    EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
  }
  // With buffer 0, x 3 is left where it is.
  const TSnapPoint off = SnapToEdges(3, 3, 300, 200, 0, 0, 1000, 800, 0);
  EXPECT_EQ(off.x, 3);
  // An area that does not start at 0 (a second monitor, a panel on top).
  const TSnapPoint second = SnapToEdges(1283, 28, 300, 200, 1280, 24, 1024, 744, 5);
  EXPECT_EQ(second.x, 1280);
  EXPECT_EQ(second.y, 24);
}

TEST(SkinFile, BuiltInSkinsReadAndDiffer) {
  Names seen;
  std::vector<TSkinColor> windows;
  // BuiltInSkins must yield the skins in kBuiltIn's order, since the last check compares the names
  // collected here.
  for (const TBuiltInSkin& s : BuiltInSkins()) {
    seen.emplace_back(s.Name);
    const TSkinData d = ParseSkin(s.Text, s.Name);
    EXPECT_FALSE(d.FontFamily.empty()) << s.Name;
    EXPECT_GT(d.FontSize, 0) << s.Name;
    // OkButton and CancelButton test false when a skin leaves them unset (see ReadsEverySection);
    // every built-in must set both.
    EXPECT_TRUE(d.OkButton && d.CancelButton) << s.Name;
    EXPECT_NE(d.StyleSheet.find("QPushButton"), std::string::npos) << s.Name;
    // Each skin's Window colour is compared with every earlier one, so no two built-ins may share
    // it.
    for (const auto& w : windows) EXPECT_FALSE(w == *d.Find("Window")) << s.Name;
    windows.push_back(*d.Find("Window"));
  }
  EXPECT_EQ(seen, kBuiltIn);
}

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: 1 (none) to 21 (black on white).
double ContrastRatio(const TSkinColor& a, const TSkinColor& b) {
  const auto luminance = [](const TSkinColor& c) {
    const auto linear = [](std::uint8_t v) {
      // Turns an 8-bit sRGB channel into linear light with the sRGB curve: a straight line near
      // black, a 2.4 power above.
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Relative luminance weighs green most and blue least.
    return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
  };
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 added to both sides keeps black from dividing by zero: black on white gives 1.05 /
  // 0.05 = 21, the check below.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highlighted entry of every list and drop-down, ours and Qt's
// dialogs' alike (they take the palette), reads at 4.5:1 at least; so do
// the windows' and lists' own texts.
TEST(SkinFile, BuiltInSkinsAreReadable) {
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21, 1e-9);
  // Each pair is background first, then text; Find must return a colour for all eight roles in
  // every built-in skin.
  const std::pair<const char*, const char*> pairs[] = {
      {"Highlight", "HighlightedText"}, {"Base", "Text"}, {"Window", "WindowText"}, {"Button", "ButtonText"}};
  for (const TBuiltInSkin& s : BuiltInSkins()) {
    const TSkinData d = ParseSkin(s.Text, s.Name);
    for (const auto& [back, text] : pairs)
      EXPECT_GE(ContrastRatio(*d.Find(back), *d.Find(text)), 4.5) << s.Name << ": " << text << " on " << back;
  }
}

// Made to exercise the reader's leniencies: a ';' comment, a CRLF ending, spaces around '=',
// mixed-case hex, and style-sheet lines whose ';', '[' and '=' are kept as text.
const char kGood[] =
    "; a comment\n"
    "[Skin]\r\n"
    "Format = 1\n"
    "Title=Dark\n"
    "[Palette]\n"
    "Window=#102030\nWindowText=#FFfefd\nBase=#000000\nText=#ffffff\n"
    "Button=#202020\nButtonText=#eeeeee\nHighlight=#0078d7\nHighlightedText=#ffffff\n"
    "Mid=#404040\n"
    "[Disabled]\nText=#777777\n"
    "[Font]\nFamily=DejaVu Serif\nSize=11\n"
    "[Metrics]\nScrollBarExtent=20\nFrameWidth=0\n"
    "[Buttons]\nOk=#00ff00\n"
    "[StyleSheet]\n"
    "|QPushButton {\n"
    "|  border: 1px solid red; ; [x] = 1\r\n"
    "\n"
    "|}\n";

// What reading a skin says: its message, or "accepted".
template <typename F>
std::string Complaint(F&& read) {
  // Only EInvalidSkin is turned into text; any other exception, such as a failed open, passes
  // through and fails the test.
  try {
    read();
    return "accepted";
  } catch (const EInvalidSkin& e) {
    return e.what();
  }
}

// For example, Invalid("Dark.asz", "it has no [Skin] section") gives: Skin file "Dark.asz" is not
// valid: it has no [Skin] section.
std::string Invalid(const std::string& name, const std::string& why) {
  return "Skin file \"" + name + "\" is not valid: " + why;
}

// kGood followed by line breaks up to `size` bytes.
std::string GoodOfSize(std::size_t size) {
  // size must be at least strlen(kGood); the padding is blank lines, which the reader accepts, so
  // only the length differs from kGood.
  return std::string(kGood) + std::string(size - std::strlen(kGood), '\n');
}

TEST(SkinFile, ReadsEverySection) {
  const TSkinData d = ParseSkin(kGood, "Dark.asz");
  EXPECT_EQ(*d.Find("Window"), (TSkinColor{0x10, 0x20, 0x30}));
  EXPECT_EQ(*d.Find("WindowText"), (TSkinColor{0xff, 0xfe, 0xfd}));
  EXPECT_EQ(*d.Find("Mid"), (TSkinColor{0x40, 0x40, 0x40}));
  // Roles the palette does not give have no colour, so Find returns null for Light.
  EXPECT_FALSE(d.Find("Light"));
  ASSERT_EQ(d.Disabled.size(), 1u);
  EXPECT_EQ(d.Disabled[0].Role, "Text");
  EXPECT_EQ(d.FontFamily, "DejaVu Serif");
  EXPECT_EQ(d.FontSize, 11);
  EXPECT_EQ(d.ScrollBarExtent, 20);
  EXPECT_EQ(d.FrameWidth, 0);
  // ButtonMargin is not in kGood and reads as -1.
  EXPECT_EQ(d.ButtonMargin, -1);
  EXPECT_EQ(d.OkButton, (TSkinColor{0, 255, 0}));
  // Only Ok is under [Buttons], so Cancel stays unset.
  EXPECT_FALSE(d.CancelButton);
  // Each '|' is stripped and the CR after "1" is dropped. The blank line between the style-sheet
  // lines adds nothing, and each kept line ends in a single break.
  EXPECT_EQ(d.StyleSheet, "QPushButton {\n  border: 1px solid red; ; [x] = 1\n}\n");
}

TEST(SkinFile, BadInputSaysWhereAndWhat) {
  // A palette of the eight roles; one case below cuts it short.
  const std::string palette =
      "[Palette]\nWindow=#102030\nWindowText=#ffffff\nBase=#000000\nText=#ffffff\n"
      "Button=#202020\nButtonText=#eeeeee\nHighlight=#0078d7\nHighlightedText=#ffffff\n";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "it has no [Skin] section"},
      {"garbage", "line 1: expected \"key=value\", a [section] or a \"|\" line"},
      {"Format=1\n", "line 1: \"Format\" comes before the [Skin] section"},
      {"[Palette]\n", "line 1: the file must begin with the [Skin] section"},
      {"[Skin]\nFormat=2\n", "line 2: format \"2\" is not supported (only 1 is)"},
      {"[Skin\n", "line 1: a section name must end with \"]\""},
      {"[Skin]\n[Colours]\n", "line 2: unknown section [Colours]"},
      {"[Skin]\n[Skin]\n", "line 2: the section [Skin] is given twice"},
      {"[Skin]\nFormat=1\nFormat=1\n", "line 3: \"Format\" is given twice in [Skin]"},
      {"[Skin]\n" + palette.substr(0, palette.size() - 25),
       "the palette has no HighlightedText colour"},
      {"[Skin]\n[Palette]\nWindow=#12345\n",
       "line 3: \"#12345\" is not a colour of the form #rrggbb"},
      {"[Skin]\n[Palette]\nWindow=#12345g\n",
       "line 3: \"#12345g\" is not a colour of the form #rrggbb"},
      {"[Skin]\n[Palette]\nWindow=#+12345\n",
       "line 3: \"#+12345\" is not a colour of the form #rrggbb"},
      {"[Skin]\n[Palette]\nSky=#123456\n", "line 3: unknown palette role \"Sky\""},
      {"[Skin]\n[Font]\nSize=99\n", "line 3: \"99\" is not a whole number from 4 to 36"},
      {"[Skin]\n[Font]\nSize=9pt\n", "line 3: \"9pt\" is not a whole number from 4 to 36"},
      {"[Skin]\n[Font]\nSize=\n", "line 3: \"\" is not a whole number from 4 to 36"},
      {"[Skin]\n[Metrics]\nFrameWidth=-1\n",
       "line 3: \"-1\" is not a whole number from 0 to 8"},
      {"[Skin]\n[Font]\nColour=#000000\n", "line 3: unknown key \"Colour\" in [Font]"},
      {"[Skin]\n|QWidget {}\n", "line 2: a \"|\" line belongs in the [StyleSheet] section"},
      {"[Skin]\n[StyleSheet]\nQWidget=1\n", "line 3: style sheet lines begin with \"|\""},
      {"[Skin]\n=1\n", "line 2: a key name is missing before \"=\""},
      {"[Skin]\n" + std::string("\x01\xff") + "=1\n", "line 2: unknown key \"\\x01\\xFF\" in [Skin]"},
      {"[Skin]\n" + std::string(5000, 'a') + "\n", "line 2: the line is longer than 4096 characters"},
      {std::string(300000, '\n'), "it is larger than 262144 bytes"},
  };
  // Each message is checked word for word, line number included. The shortened palette loses its
  // last 25 bytes: the 24-byte HighlightedText line and the break before it. The text then ends on
  // an unterminated Highlight line, and only the missing role is reported. Key bytes outside
  // printable ASCII come back escaped in upper-case hex. The 300000 line breaks are refused for
  // their size before any lack of [Skin] is reported.
  for (const Case& c : cases)
    EXPECT_EQ(Complaint([&] { ParseSkin(c.text, "Dark.asz"); }), Invalid("Dark.asz", c.message))
        << c.text.substr(0, 60);
}

TEST(SkinFile, LengthLimitsCountCharactersUpToTheirBoundary) {
  // Lines appended to a good skin, and font families put in its place:
  // exactly the limit is read, one character more is not. "é" is one
  // character of two bytes; a line ending is no character of the line.
  const std::string e = "\xC3\xA9";
  auto times = [](const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // The messages below hard-code 4096 as the limit. With n 4096, the '|' line of 4095 é is 8191
  // bytes yet 4096 characters, and it is read.
  const std::size_t n = kMaxSkinLineLength;
  const std::string good = kGood;
  auto lineAt = [&](std::size_t pos) {
    // The 1-based line of byte pos, counting the breaks before it; since kGood ends in a break,
    // lineAt(good.size()) is the line where appended text starts.
    return "line " + std::to_string(std::count(good.begin(), good.begin() + pos, '\n') + 1) + ": ";
  };
  const std::string tooLong = lineAt(good.size()) + "the line is longer than 4096 characters";
  // The family error names the line holding Family.
  const std::string family = lineAt(good.find("Family")) + "a font family has 1 to 100 characters";
  const struct {
    std::string line;    // appended to kGood
    std::string family;  // in place of "DejaVu Serif" when not empty
    std::string want;    // empty: accepted
  } cases[] = {
      {";" + std::string(n - 1, 'a') + "\n", "", ""},
      {";" + std::string(n, 'a') + "\n", "", tooLong},
      {";" + std::string(n - 1, 'a') + "\r\n", "", ""},
      {";" + std::string(n, 'a') + "\r\n", "", tooLong},
      {";" + std::string(n - 1, 'a'), "", ""},  // the last line, without an ending
      {";" + std::string(n, 'a'), "", tooLong},
      {"|" + times(e, n - 1) + "\n", "", ""},
      {"|" + times(e, n) + "\n", "", tooLong},
      {"", times(e, 100), ""},
      {"", times(e, 101), family},
  };
  for (const auto& c : cases) {
    std::string text = good + c.line;
    // 12 is the length of "DejaVu Serif", which is replaced whole.
    if (!c.family.empty()) text.replace(text.find("DejaVu Serif"), 12, c.family);
    EXPECT_EQ(Complaint([&] { ParseSkin(text, "Dark.asz"); }),
              c.want.empty() ? "accepted" : Invalid("Dark.asz", c.want))
        << c.line.size() << " bytes appended, family of " << c.family.size() << " bytes";
  }
}

TEST(SkinFile, LoadsFromDisc) {
  TempDir dir;
  const std::string good = dir.Write("Dark.asz", kGood);
  EXPECT_EQ(LoadSkinFile(good, "Dark.asz").FontSize, 11);
  // A missing file throws EFOpenError, which Complaint would not catch, hence EXPECT_THROW.
  EXPECT_THROW(LoadSkinFile(dir.File("absent.asz"), "absent.asz"), EFOpenError);
  // A pipe is refused at once instead of being waited on.
  ASSERT_EQ(::mkfifo(dir.File("Pipe.asz").c_str(), 0600), 0);
  EXPECT_THROW(LoadSkinFile(dir.File("Pipe.asz"), "Pipe.asz"), EFOpenError);
  // Exactly the largest size is read; one byte more is refused for its
  // size alone, the rest being a good skin.
  const std::string edge = dir.Write("Edge.asz", GoodOfSize(kMaxSkinFileSize));
  // Edge.asz is exactly kMaxSkinFileSize bytes, the 262144 the message names.
  EXPECT_EQ(LoadSkinFile(edge, "Edge.asz").FontSize, 11);
  const std::string big = dir.Write("Big.asz", GoodOfSize(kMaxSkinFileSize + 1));
  EXPECT_EQ(Complaint([&] { LoadSkinFile(big, "Big.asz"); }),
            Invalid("Big.asz", "it is larger than 262144 bytes"));
}

}  // namespace
}  // namespace ie
