/*
 * Keeps the folder list's items: the root, each folder on the path down to the current one, then
 * the current folder's subfolders sorted case-blind. BuildItems rebuilds them from fDirectory and
 * puts the selection back on the current folder. SetDirectory and Activate end in BuildItems, and
 * the type-ahead routes end in Select, both of which tell the widget through OnItemsChanged.
 */
#include "app/directory_list.h"

#include <algorithm>

#include "app/file_list.h"
#include "app/name_match.h"
#include "io/file_formats.h"
#include "platform/sysutils.h"

namespace ie {

TDirectoryListBox::TDirectoryListBox() : fDirectory(CurrentFolder()) { BuildItems(); }

void TDirectoryListBox::SetDirectory(const std::string& value) {
  if (value.empty()) return;
  // Linux volumes are case-sensitive: the comparison respects case.
  if (value == fDirectory) return;
  // EnterFolder throws before anything is assigned, so a folder that cannot be entered leaves the
  // items, the file list and OnChange untouched; the stored path is the resolved one.
  fDirectory = EnterFolder(value, fDirectory);
  BuildItems();
  if (FileList) FileList->SetDirectory(fDirectory);
  if (OnChange) OnChange(this);
}

void TDirectoryListBox::Shown() { BuildItems(); }

void TDirectoryListBox::BuildItems() {
  fItems.clear();
  // Volumes here keep case and tell case apart.
  fPreserveCase = true;
  fCaseSensitive = true;
  fItems.push_back({"/", TDirItemKind::Open});
  std::vector<std::string> parts;
  std::string cur;
  for (char c : fDirectory + "/") {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  for (const auto& p : parts) fItems.push_back({p, TDirItemKind::Open});
  // For "/" there are no parts, so the root item itself becomes current at index 0; for
  // "/home/ann" the items are "/", "home", "ann", with "ann" current at 2.
  fItems.back().Kind = TDirItemKind::Current;
  fCurrent = static_cast<int>(fItems.size()) - 1;

  std::vector<std::string> subs = ListEntries(fDirectory, TEntryKind::Folder);
  std::stable_sort(subs.begin(), subs.end(), NameLess);
  for (auto& s : subs) fItems.push_back({std::move(s), TDirItemKind::Closed});
  fItemIndex = fCurrent;
  if (OnItemsChanged) OnItemsChanged();
}

int TDirectoryListBox::Indent(int index) const {
  // Path items step 4 pixels a level, and subfolders sit one step past the current item: with the
  // current folder at 2, "home" gets 6 and each subfolder 14.
  if (index <= fCurrent) return 4 * index + 2;
  return 4 * fCurrent + 6;
}

std::string TDirectoryListBox::DrawText(int index) const {
  if (index < 0 || index >= static_cast<int>(fItems.size())) return {};
  const std::string& t = fItems[static_cast<size_t>(index)].Text;
  return fPreserveCase ? t : LowerCaseAscii(t);
}

std::string TDirectoryListBox::ItemPath(int index) const {
  if (index < 0 || index >= static_cast<int>(fItems.size())) return {};
  if (index == 0) return "/";
  if (index == fCurrent) return fDirectory;
  if (index > fCurrent) return JoinPath(fDirectory, fItems[static_cast<size_t>(index)].Text);
  std::string path;
  // An item above the current one rebuilds its path from items 1 to index: index 1 of "/home/ann"
  // gives "/home".
  for (int i = 1; i <= index; ++i) path += "/" + fItems[static_cast<size_t>(i)].Text;
  return path;
}

void TDirectoryListBox::Select(int index) {
  if (fItems.empty()) return;
  fItemIndex = std::clamp(index, 0, static_cast<int>(fItems.size()) - 1);
  if (OnItemsChanged) OnItemsChanged();
}

void TDirectoryListBox::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(fItems.size())) return;
  SetDirectory(ItemPath(index));
}

void TDirectoryListBox::SelectByPrefix(const std::string& prefix) {
  if (prefix.empty()) {
    Select(0);
    return;
  }
  // A prefix that no item starts with leaves the selection as it was.
  for (size_t i = 0; i < fItems.size(); ++i)
    if (StartsWithNoCase(fItems[i].Text, prefix)) {
      Select(static_cast<int>(i));
      return;
    }
}

void TDirectoryListBox::TypeChar(char c, std::int64_t nowMs) { SelectByPrefix(fTypeAhead.Type(c, nowMs)); }

void TDirectoryListBox::Backspace() { SelectByPrefix(fTypeAhead.Backspace()); }

}  // namespace ie
