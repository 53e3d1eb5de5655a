#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/directory_list.h"
#include "app/file_list.h"
#include "app/name_match.h"
#include "common/temp_dir.h"
#include "io/file_formats.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Events in the order they fired, with FileName at the time.
struct Recorder {
  std::vector<std::string> log;
  void Attach(TFileListBox& l) {
    l.OnChange = [this, &l](TObject* s) {
      EXPECT_EQ(s, &l);
      log.push_back("change:" + l.FileName());
    };
    l.OnClick = [this, &l](TObject*) { log.push_back("click:" + l.FileName()); };
    l.OnDblClick = [this, &l](TObject*) { log.push_back("dbl:" + l.FileName()); };
  }
};

TEST(NameMatch, MasksAndOrder) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.BMP", "*.Bmp", true},  {"b.bmp", "*.Bmp", true},    {"e.png", "*.Bmp", false},
      {"x.bmpx", "*.Bmp", false}, {"bmp", "*.Bmp", false},     {"noext", "*.*", true},
      {"ab.bmp", "?b.*", true},  {"abc.bmp", "?b.bmp", false}, {"a.b.bmp", "*.bmp", true},
      {"", "*", true},           {"aaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  EXPECT_EQ(SplitMask("*.bmp;;*.dib;"), (std::vector<std::string>{"*.bmp", "*.dib"}));
  EXPECT_TRUE(NameLess("a.BMP", "b.bmp"));
  EXPECT_TRUE(NameLess("b.bmp", "C.Bmp"));
  EXPECT_FALSE(NameLess("A", "a"));
}

TEST(FileList, ListsMatchingFilesSortedAndSkipsTheRest) {
  TempDir dir;
  for (const char* n : {"C.Bmp", "b.bmp", "a.BMP", "e.png", ".hidden.bmp"}) Touch(dir.Path() / n);
  fs::create_directory(dir.Path() / "sub.bmp");
  fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling.bmp");
  fs::create_symlink(dir.Path() / "b.bmp", dir.Path() / "link.bmp");
  mkfifo((dir.Path() / "pipe.bmp").c_str(), 0600);

  TFileListBox l;
  Recorder r;
  r.Attach(l);
  l.SetMask("*.Bmp");
  l.SetDirectory(dir.Path().string());
  EXPECT_TRUE(l.Items().empty()) << "nothing is read before the list is shown";
  EXPECT_TRUE(r.log.empty());
  l.Shown();
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a.BMP", "b.bmp", "C.Bmp", "link.bmp"}));
  EXPECT_EQ(l.ItemIndex(), -1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"change:"}));

  // Two parts that match one file list it twice.
  l.SetMask("*.bmp;b*");
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a.BMP", "b.bmp", "b.bmp", "C.Bmp", "link.bmp"}));
}

TEST(FileList, ClickChangeAndDoubleClickOrder) {
  TempDir dir;
  for (const char* n : {"x.bmp", "y.bmp"}) Touch(dir.Path() / n);
  TFileListBox l;
  l.SetMask("*.bmp");
  l.SetDirectory(dir.Path().string());
  l.Shown();
  Recorder r;
  r.Attach(l);
  const std::string x = dir.File("x.bmp");
  l.Click(0);
  l.Click(0);  // already selected: click only
  l.DoubleClick(0);
  l.KeySelect(5);  // clamped to the last item
  EXPECT_EQ(r.log, (std::vector<std::string>{"click:" + x, "change:" + x, "click:" + x, "dbl:" + x,
                                             "click:" + dir.File("y.bmp"),
                                             "change:" + dir.File("y.bmp")}));
  // An error in the click handler skips the change step and keeps the last
  // reported selection, so the next notification reports the change.
  r.log.clear();
  l.OnClick = [](TObject*) { throw std::runtime_error("bad picture"); };
  EXPECT_THROW(l.Click(0), std::runtime_error);
  EXPECT_TRUE(r.log.empty());
  r.Attach(l);
  l.Click(0);
  EXPECT_EQ(r.log, (std::vector<std::string>{"click:" + x, "change:" + x}));
}

// The two lists the main window offers: BMP pictures alone, or every kind
// the print command reads, whatever the letter case of the extension.
TEST(FileList, ChoicesListBmpOrEveryPrintableKind) {
  TempDir dir;
  for (const char* n : {"a.BMP", "b.png", "c.JPG", "d.jpeg", "e.Tif", "f.TIFF", "g.gif", "h.WebP",
                        "i.txt", "j.pcx", "k.bmpx", "l.png.txt", "noext"})
    Touch(dir.Path() / n);
  TFileListBox l;
  l.SetDirectory(dir.Path().string());
  l.Shown();
  ASSERT_EQ(kFileListChoices[0].Mask, std::string("*.Bmp")) << "the first start lists as before";
  l.SetMask(kFileListChoices[0].Mask);
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a.BMP"}));
  l.SetMask(kFileListChoices[1].Mask);
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a.BMP", "b.png", "c.JPG", "d.jpeg", "e.Tif", "f.TIFF",
                                                 "g.gif", "h.WebP"}));

  // Every extension listed is one the program has a reader for.
  if (FileFormatCount() == 0) RegisterInternalFormats();
  for (const auto& part : SplitMask(kFileListChoices[1].Mask)) {
    ASSERT_EQ(part.rfind("*.", 0), 0u) << part;
    const TIEFileFormatInfo* row = FindFileFormatByExtension(part.substr(2));
    ASSERT_NE(row, nullptr) << part;
    EXPECT_TRUE(HasInternalReader(row->FileType)) << part;
  }
}

// Ctrl and Shift choose several files beside the current one; the current
// item's notifications stay those of a single-choice list.
TEST(FileList, SeveralFilesChosen) {
  TempDir dir;
  for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}) Touch(dir.Path() / n);
  TFileListBox l;
  l.SetMask("*.bmp");
  l.SetDirectory(dir.Path().string());
  l.Shown();
  Recorder r;
  r.Attach(l);
  const auto file = [&](const char* n) { return dir.File(n); };

  l.Click(1);
  l.Click(3, TSelectHow::Toggle);
  EXPECT_EQ(l.Selected(), (std::vector<int>{1, 3}));
  EXPECT_EQ(l.ItemIndex(), 3);
  EXPECT_EQ(r.log, (std::vector<std::string>{"click:" + file("b.bmp"), "change:" + file("b.bmp"),
                                             "click:" + file("d.bmp"), "change:" + file("d.bmp")}));
  // Shift runs from the last plain or Ctrl click, by mouse or by key.
  l.Click(0, TSelectHow::Extend);
  EXPECT_EQ(l.Selected(), (std::vector<int>{0, 1, 2, 3}));
  l.KeySelect(4, TSelectHow::Extend);
  EXPECT_EQ(l.Selected(), (std::vector<int>{3, 4}));
  // Ctrl with a key moves only the current item; Ctrl+Space toggles it.
  l.KeySelect(0, TSelectHow::Keep);
  EXPECT_EQ(l.Selected(), (std::vector<int>{3, 4}));
  EXPECT_EQ(l.FileName(), file("a.bmp"));
  l.ToggleCurrent();
  EXPECT_EQ(l.Selected(), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(l.ChosenFiles(), (std::vector<std::string>{file("a.bmp"), file("d.bmp"), file("e.bmp")}));

  // A plain key chooses the one item, as before.
  l.KeySelect(2);
  EXPECT_EQ(l.Selected(), (std::vector<int>{2}));
  // Ctrl+A chooses all and leaves the current item and its notifications be.
  r.log.clear();
  l.SelectAll();
  EXPECT_EQ(l.Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(l.ItemIndex(), 2);
  EXPECT_TRUE(r.log.empty());
  // Another list starts with nothing chosen.
  l.SetMask("*.BMP");
  EXPECT_TRUE(l.Selected().empty());
  EXPECT_TRUE(l.ChosenFiles().empty());
}

// A double-click on one of several chosen files acts on all of them, though
// its first press and release are a plain click on one.
TEST(FileList, DoubleClickOnAChoiceKeepsTheChoice) {
  TempDir dir;
  for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) Touch(dir.Path() / n);
  TFileListBox l;
  l.SetMask("*.bmp");
  l.SetDirectory(dir.Path().string());
  l.Shown();
  std::vector<std::vector<std::string>> printed;
  l.OnDblClick = [&](TObject*) { printed.push_back(l.ChosenFiles()); };
  const std::vector<std::string> all = {dir.File("a.bmp"), dir.File("b.bmp"), dir.File("c.bmp")};

  l.SelectAll();
  l.Click(1);
  EXPECT_EQ(l.Selected().size(), 3u) << "kept while the button is down";
  EXPECT_EQ(l.FileName(), all[1]) << "the current file follows the press";
  l.Release(1);
  EXPECT_EQ(l.Selected(), (std::vector<int>{1}));
  l.DoubleClick(1);
  l.Release(1);
  EXPECT_EQ(printed, (std::vector<std::vector<std::string>>{all}));
  EXPECT_EQ(l.Selected().size(), 3u);

  // A click and release narrow the choice for good once anything else
  // happens: then a double-click is on the one file.
  struct Case {
    const char* what;
    std::function<void()> between;
    std::vector<std::string> want;
  } cases[] = {
      {"another click", [&] { l.Click(2); }, {all[2]}},
      {"a key", [&] { l.KeySelect(1); }, {all[1]}},
      {"nothing", [] {}, all},
  };
  for (const auto& c : cases) {
    l.SelectAll();
    l.Click(1);
    l.Release(1);
    c.between();
    printed.clear();
    l.DoubleClick(l.ItemIndex());
    EXPECT_EQ(printed, (std::vector<std::vector<std::string>>{c.want})) << c.what;
  }

  // Enter acts on the choice, or on the current file when none is chosen;
  // with neither it does nothing.
  printed.clear();
  l.KeySelect(0);
  l.Click(2, TSelectHow::Toggle);
  l.Activate();
  l.ToggleCurrent();
  l.Click(0, TSelectHow::Toggle);
  ASSERT_TRUE(l.Selected().empty());
  l.Activate();
  EXPECT_EQ(printed, (std::vector<std::vector<std::string>>{{all[0], all[2]}, {all[0]}}));
  l.SetMask("*.none");
  l.Activate();
  EXPECT_EQ(printed.size(), 2u);
}

TEST(FileList, FileNameAtRootAndBelow) {
  TempDir dir;
  Touch(dir.Path() / "x.bmp");
  TFileListBox l;
  l.SetMask("*.bmp");
  l.SetDirectory(dir.Path().string() + "/");
  l.Shown();
  EXPECT_EQ(l.FileName(), "");
  l.Click(0);
  EXPECT_EQ(l.FileName(), dir.File("x.bmp"));
  EXPECT_EQ(JoinPath("/", "x.bmp"), "/x.bmp");
}

TEST(FileList, TypeAheadAndBackspace) {
  TempDir dir;
  for (const char* n : {"apple.bmp", "Banana.bmp", "berry.bmp"}) Touch(dir.Path() / n);
  TFileListBox l;
  l.SetMask("*.bmp");
  l.SetDirectory(dir.Path().string());
  l.Shown();
  int clicks = 0;
  l.OnClick = [&](TObject*) { ++clicks; };
  l.TypeChar('b', 1000);
  EXPECT_EQ(l.ItemIndex(), 1);
  l.TypeChar('E', 1200);  // within 500 ms: prefix "bE"
  EXPECT_EQ(l.ItemIndex(), 2);
  l.TypeChar('a', 1800);  // too late: prefix restarts as "a"
  EXPECT_EQ(l.ItemIndex(), 0);
  l.TypeChar('z', 1900);  // "az" matches nothing: no notification
  EXPECT_EQ(l.ItemIndex(), 0);
  EXPECT_EQ(clicks, 3);
  l.Backspace();  // "a"
  l.Backspace();  // "": first item, notified
  EXPECT_EQ(l.ItemIndex(), 0);
  EXPECT_EQ(clicks, 5);

  // Backspace in an empty list still raises the notification, with nothing selected.
  TempDir empty;
  TFileListBox e;
  e.SetDirectory(empty.Path().string());
  e.Shown();
  std::vector<std::string> seen;
  e.OnClick = [&](TObject*) { seen.push_back(e.FileName()); };
  e.Click(0);
  EXPECT_TRUE(seen.empty());
  e.Backspace();
  EXPECT_EQ(seen, (std::vector<std::string>{""}));
}

TEST(FileList, BusyPointerWhenAnItemLandsAtPosition100) {
  // One file matched by every part of the mask lands at the end each time,
  // so the 101st part inserts at position 100 and the 100th does not.
  TempDir dir;
  Touch(dir.Path() / "x.bmp");
  std::string mask;
  for (int i = 0; i < 100; ++i) mask += "*.bmp;";
  TFileListBox l;
  std::vector<bool> busy;
  l.OnBusy = [&](bool on) { busy.push_back(on); };
  l.SetDirectory(dir.Path().string());
  l.Shown();
  l.SetMask(mask);
  EXPECT_EQ(l.Items().size(), 100u);
  EXPECT_TRUE(busy.empty());
  int changes = 0;
  l.OnChange = [&](TObject*) {
    ++changes;
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "pointer restored before the change step";
  };
  l.SetMask(mask + "*.BMP");
  EXPECT_EQ(l.Items().size(), 101u);
  EXPECT_EQ(changes, 1);
}

TEST(FileList, FolderErrorsChangeNothing) {
  TempDir dir;
  TFileListBox l;
  l.SetDirectory(dir.Path().string());
  const std::string before = l.Directory();
  try {
    l.SetDirectory(dir.File("missing"));
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_STREQ(e.what(), "File not found");
  }
  Touch(dir.Path() / "plain");
  EXPECT_THROW(l.SetDirectory(dir.File("plain")), EInOutError);
  EXPECT_EQ(l.Directory(), before);
}

// Folders whose names differ only in case are different folders here.
TEST(FileList, FoldersThatDifferOnlyInCaseAreTwoFolders) {
  TempDir dir;
  const fs::path lower = fs::canonical(dir.Path()) / "Fotos";
  const fs::path upper = fs::canonical(dir.Path()) / "FOTOS";
  fs::create_directory(lower);
  fs::create_directory(upper);
  Touch(lower / "a.bmp");
  Touch(upper / "b.bmp");
  TFileListBox l;
  l.SetMask("*.bmp");
  l.Shown();
  l.SetDirectory(lower.string());
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a.bmp"}));
  l.SetDirectory(upper.string());
  EXPECT_EQ(l.Directory(), upper.string());
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"b.bmp"}));
  l.Click(0);
  EXPECT_EQ(l.FileName(), (upper / "b.bmp").string());
}

TEST(DirectoryList, ItemsIndentsAndPaths) {
  TempDir dir;
  const fs::path cur = dir.Path() / "Dalvo Quennet" / "04 Imagenes";
  for (const char* n : {"zeta", "Alpha", "beta", ".hidden"}) fs::create_directories(cur / n);
  Touch(cur / "file.bmp");
  TDirectoryListBox d;
  TFileListBox f;
  d.FileList = &f;
  int changes = 0;
  d.OnChange = [&](TObject*) { ++changes; };
  d.SetDirectory(cur.string() + "/");
  ASSERT_EQ(d.Directory(), fs::canonical(cur).string());
  EXPECT_EQ(f.Directory(), d.Directory());
  EXPECT_EQ(changes, 1);

  const auto& items = d.Items();
  const int c = d.CurrentIndex();
  ASSERT_EQ(static_cast<int>(items.size()), c + 4);
  EXPECT_EQ(items[0].Text, "/");
  EXPECT_EQ(items[0].Kind, TDirItemKind::Open);
  EXPECT_EQ(items[c].Text, "04 Imagenes");
  EXPECT_EQ(items[c].Kind, TDirItemKind::Current);
  EXPECT_EQ(items[c - 1].Text, "Dalvo Quennet");
  EXPECT_EQ(d.ItemIndex(), c);
  EXPECT_EQ(items[c + 1].Text, "Alpha");
  EXPECT_EQ(items[c + 2].Text, "beta");
  EXPECT_EQ(items[c + 3].Text, "zeta");
  EXPECT_EQ(items[c + 3].Kind, TDirItemKind::Closed);
  EXPECT_EQ(d.Indent(0), 2);
  EXPECT_EQ(d.Indent(1), 6);
  EXPECT_EQ(d.Indent(c), 4 * c + 2);
  EXPECT_EQ(d.Indent(c + 1), 4 * c + 6);
  EXPECT_EQ(d.ItemPath(0), "/");
  EXPECT_EQ(d.ItemPath(c - 1), fs::canonical(cur.parent_path()).string());
  EXPECT_EQ(d.ItemPath(c + 2), d.Directory() + "/beta");

  // The current item: nothing changes, no event.
  d.Activate(c);
  EXPECT_EQ(changes, 1);
  // A click only selects; a double-click (Activate) enters.
  d.Select(c + 1);
  EXPECT_EQ(d.Directory(), fs::canonical(cur).string());
  d.Activate(c + 1);
  EXPECT_EQ(d.Directory(), fs::canonical(cur / "Alpha").string());
  EXPECT_EQ(changes, 2);
}

TEST(DirectoryList, RootIsTheOnlyPathItem) {
  TDirectoryListBox d;
  d.SetDirectory("/");
  EXPECT_EQ(d.CurrentIndex(), 0);
  EXPECT_EQ(d.Items()[0].Kind, TDirItemKind::Current);
  EXPECT_EQ(d.ItemIndex(), 0);
  ASSERT_GT(d.Items().size(), 1u);  // a root always has subfolders
  EXPECT_EQ(d.Indent(1), 6);
}

TEST(DirectoryList, FailedChangeKeepsBothLists) {
  TempDir dir;
  fs::create_directory(dir.Path() / "a");
  TDirectoryListBox d;
  TFileListBox f;
  d.FileList = &f;
  d.SetDirectory(dir.Path().string());
  const auto items = d.Items().size();
  EXPECT_THROW(d.SetDirectory(dir.File("gone")), EInOutError);
  EXPECT_EQ(d.Directory(), fs::canonical(dir.Path()).string());
  EXPECT_EQ(f.Directory(), d.Directory());
  EXPECT_EQ(d.Items().size(), items);
  d.SetDirectory("");  // nothing
  EXPECT_EQ(d.Directory(), fs::canonical(dir.Path()).string());
  d.SetDirectory("a");  // relative to the current folder
  EXPECT_EQ(d.Directory(), fs::canonical(dir.Path() / "a").string());
}

}  // namespace
}  // namespace ie
