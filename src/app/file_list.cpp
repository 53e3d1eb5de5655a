#include "app/file_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "app/name_match.h"
#include "platform/sysutils.h"

namespace ie {

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string EnterFolder(const std::string& value, const std::string& base) {
  std::string path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path[0] != '/') path = JoinPath(base, path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw EInOutError::FromErrno(errno);
  if (!S_ISDIR(st.st_mode)) throw EInOutError::FromErrno(ENOTDIR);
  if (::access(path.c_str(), X_OK) != 0) throw EInOutError::FromErrno(errno);
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) throw EInOutError::FromErrno(errno);
  return real.get();
}

TFileListBox::TFileListBox() : fDirectory(CurrentFolder()) {}

void TFileListBox::SetDirectory(const std::string& value) {
  // Names here are case-sensitive: only the very same path is no change.
  if (!fDirectory.empty() && value == fDirectory) return;
  fDirectory = EnterFolder(value, fDirectory);
  Read();
}

void TFileListBox::SetMask(const std::string& value) {
  if (value == fMask) return;
  fMask = value;
  Read();
}

std::string TFileListBox::FileName() const {
  if (fItemIndex < 0 || fItemIndex >= static_cast<int>(fItems.size())) return {};
  return JoinPath(fDirectory, fItems[static_cast<size_t>(fItemIndex)]);
}

void TFileListBox::Shown() {
  if (fShown) return;
  fShown = true;
  Read();
}

void TFileListBox::Read() {
  if (!fShown) return;  // read when first shown
  fItems.clear();
  fItemIndex = -1;
  bool busy = false;
  const auto parts = SplitMask(fMask);
  const std::vector<std::string> names = ListEntries(fDirectory, TEntryKind::File);
  for (const auto& part : parts) {
    for (const auto& name : names) {
      if (!MatchesMask(name, part)) continue;
      // A sorted list: each name goes in at its place, after equal names.
      auto at = std::upper_bound(fItems.begin(), fItems.end(), name, NameLess);
      const auto pos = at - fItems.begin();
      fItems.insert(at, name);
      if (pos == 100 && !busy) {
        busy = true;
        if (OnBusy) OnBusy(true);
      }
    }
  }
  if (OnItemsChanged) OnItemsChanged();
  if (busy && OnBusy) OnBusy(false);
  ChangeStep();
}

void TFileListBox::ChangeStep() {
  fLastReported = fItemIndex;
  if (OnChange) OnChange(this);
}

void TFileListBox::SelectionNotification() {
  if (OnClick) OnClick(this);  // an error here skips the change step
  if (fItemIndex != fLastReported) ChangeStep();
}

void TFileListBox::Click(int index) {
  if (fItems.empty() || index < 0 || index >= static_cast<int>(fItems.size())) return;
  fItemIndex = index;
  if (OnItemsChanged) OnItemsChanged();
  SelectionNotification();
}

void TFileListBox::DoubleClick(int index) {
  if (fItems.empty() || index < 0 || index >= static_cast<int>(fItems.size())) return;
  if (OnDblClick) OnDblClick(this);
}

void TFileListBox::KeySelect(int index) {
  if (fItems.empty()) return;
  fItemIndex = std::clamp(index, 0, static_cast<int>(fItems.size()) - 1);
  if (OnItemsChanged) OnItemsChanged();
  SelectionNotification();
}

void TFileListBox::SelectByPrefix(const std::string& prefix) {
  if (prefix.empty()) {
    if (!fItems.empty()) fItemIndex = 0;
    if (OnItemsChanged) OnItemsChanged();
    SelectionNotification();  // raised even in an empty list
    return;
  }
  for (size_t i = 0; i < fItems.size(); ++i)
    if (StartsWithNoCase(fItems[i], prefix)) {
      fItemIndex = static_cast<int>(i);
      if (OnItemsChanged) OnItemsChanged();
      SelectionNotification();
      return;
    }
}

void TFileListBox::TypeChar(char c, std::int64_t nowMs) { SelectByPrefix(fTypeAhead.Type(c, nowMs)); }

void TFileListBox::Backspace() { SelectByPrefix(fTypeAhead.Backspace()); }

}  // namespace ie
