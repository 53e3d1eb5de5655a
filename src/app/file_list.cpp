/*
 * Lists one folder's regular, non-hidden files that match a ";"-separated mask, kept sorted
 * case-blind, and tracks the current item apart from the set of chosen items. Once the list is
 * shown, Read rebuilds everything and reports a change. User actions go through MoveTo, which
 * updates the choice; SelectionNotification then raises OnClick and, only when the current item
 * moved since the last report, OnChange. Release and DoubleClick share fPendingOnly, fReleasedAt
 * and fBeforeRelease, so that a press, a release and a double-click on one item of a larger choice
 * act on the whole choice.
 */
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

// Every kind the print command reads, in any letter case.
const std::array<TFileListChoice, 2> kFileListChoices = {{
    {"BMP pictures", "*.Bmp"},
    {"All pictures", "*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.gif;*.webp"},
}};

std::string CurrentFolder() {
  // getcwd with a null buffer and zero size allocates the string, which the unique_ptr frees; a
  // failure gives "/".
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
  // A folder needs execute permission to be entered; read permission is not checked here.
  if (::access(path.c_str(), X_OK) != 0) throw EInOutError::FromErrno(errno);
  // realpath resolves links, "." and "..", so the stored folder is the canonical path that the
  // equality tests in SetDirectory compare against.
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
  if (!Valid(fItemIndex)) return {};
  return JoinPath(fDirectory, fItems[static_cast<size_t>(fItemIndex)]);
}

bool TFileListBox::IsSelected(int index) const { return Valid(index) && fChosen[static_cast<size_t>(index)]; }

std::vector<int> TFileListBox::Selected() const {
  std::vector<int> out;
  for (size_t i = 0; i < fChosen.size(); ++i)
    if (fChosen[i]) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<std::string> TFileListBox::ChosenFiles() const {
  std::vector<std::string> out;
  for (int i : Selected()) out.push_back(JoinPath(fDirectory, fItems[static_cast<size_t>(i)]));
  if (out.empty() && Valid(fItemIndex)) out.push_back(FileName());
  return out;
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
  // The anchor and the press and release state refer to old indexes, so they are dropped along
  // with the items.
  fAnchor = fPendingOnly = fReleasedAt = -1;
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
      // OnBusy(true) fires once, the first time a name is inserted at index 100; off is sent only
      // after the widget has the new items.
      if (pos == 100 && !busy) {
        busy = true;
        if (OnBusy) OnBusy(true);
      }
    }
  }
  fChosen.assign(fItems.size(), false);
  if (OnItemsChanged) OnItemsChanged();
  if (busy && OnBusy) OnBusy(false);
  // ChangeStep runs on every read, even when the current item stays -1, so OnChange follows each
  // re-read.
  ChangeStep();
}

void TFileListBox::ChangeStep() {
  // Remembers the index OnChange last saw; SelectionNotification compares against it to skip
  // repeated reports.
  fLastReported = fItemIndex;
  if (OnChange) OnChange(this);
}

void TFileListBox::SelectionNotification() {
  if (OnClick) OnClick(this);  // an error here skips the change step
  if (fItemIndex != fLastReported) ChangeStep();
}

void TFileListBox::ChooseOnly(int index) {
  fChosen.assign(fItems.size(), false);
  if (Valid(index)) fChosen[static_cast<size_t>(index)] = true;
  fAnchor = index;
}

void TFileListBox::MoveTo(int index, TSelectHow how, bool byMouse) {
  fPendingOnly = fReleasedAt = -1;
  switch (how) {
    case TSelectHow::Only:
      // A press on one of several chosen items narrows the choice only when
      // the button is let go: a double-click still finds the choice whole.
      if (byMouse && IsSelected(index) && Selected().size() > 1)
        fPendingOnly = index;
      else
        ChooseOnly(index);
      break;
    case TSelectHow::Toggle:
      // Toggle indexes directly: Click validates the index, KeySelect clamps it and ToggleCurrent
      // passes the current item.
      fChosen[static_cast<size_t>(index)] = !fChosen[static_cast<size_t>(index)];
      fAnchor = index;
      break;
    case TSelectHow::Extend: {
      // With no anchor yet, the run starts at the current item, or at the clicked one when there
      // is none; anchor 2 and index 5 choose items 2 to 5 and clear the rest.
      if (!Valid(fAnchor)) fAnchor = Valid(fItemIndex) ? fItemIndex : index;
      const int low = std::min(fAnchor, index), high = std::max(fAnchor, index);
      for (int i = 0; i < static_cast<int>(fItems.size()); ++i)
        fChosen[static_cast<size_t>(i)] = i >= low && i <= high;
      break;
    }
    case TSelectHow::Keep: break;
  }
  fItemIndex = index;
  if (OnItemsChanged) OnItemsChanged();
  SelectionNotification();
}

void TFileListBox::Click(int index, TSelectHow how) {
  if (fItems.empty() || !Valid(index)) return;
  MoveTo(index, how, true);
}

void TFileListBox::Release(int index) {
  const int pending = fPendingOnly;
  fPendingOnly = -1;
  // Only a release over the very item whose press was deferred narrows the choice; a release
  // elsewhere just drops the pending state.
  if (pending < 0 || pending != index || !Valid(index)) return;
  fBeforeRelease = fChosen;
  fReleasedAt = index;
  ChooseOnly(index);
  if (OnItemsChanged) OnItemsChanged();
}

void TFileListBox::DoubleClick(int index) {
  if (fItems.empty() || !Valid(index)) return;
  // The size check keeps a choice saved before a re-read from being restored onto a different
  // list.
  if (fReleasedAt == index && fBeforeRelease.size() == fItems.size()) {
    fChosen = fBeforeRelease;
    if (OnItemsChanged) OnItemsChanged();
  }
  fReleasedAt = -1;
  if (OnDblClick) OnDblClick(this);
}

void TFileListBox::KeySelect(int index, TSelectHow how) {
  if (fItems.empty()) return;
  MoveTo(std::clamp(index, 0, static_cast<int>(fItems.size()) - 1), how, false);
}

void TFileListBox::ToggleCurrent() {
  if (!Valid(fItemIndex)) return;
  MoveTo(fItemIndex, TSelectHow::Toggle, false);
}

void TFileListBox::SelectAll() {
  if (fItems.empty()) return;
  fPendingOnly = fReleasedAt = -1;
  // The current item and the anchor stay, and no click or change notification is raised: only the
  // widget is told.
  fChosen.assign(fItems.size(), true);
  if (OnItemsChanged) OnItemsChanged();
}

void TFileListBox::Activate() {
  // With nothing current and nothing chosen, Enter does nothing.
  if (!ChosenFiles().empty() && OnDblClick) OnDblClick(this);
}

void TFileListBox::SelectByPrefix(const std::string& prefix) {
  fPendingOnly = fReleasedAt = -1;
  if (prefix.empty()) {
    if (!fItems.empty()) {
      fItemIndex = 0;
      ChooseOnly(0);
    }
    if (OnItemsChanged) OnItemsChanged();
    SelectionNotification();  // raised even in an empty list
    return;
  }
  for (size_t i = 0; i < fItems.size(); ++i)
    if (StartsWithNoCase(fItems[i], prefix)) {
      fItemIndex = static_cast<int>(i);
      ChooseOnly(fItemIndex);
      if (OnItemsChanged) OnItemsChanged();
      SelectionNotification();
      return;
    }
}

void TFileListBox::TypeChar(char c, std::int64_t nowMs) { SelectByPrefix(fTypeAhead.Type(c, nowMs)); }

void TFileListBox::Backspace() { SelectByPrefix(fTypeAhead.Backspace()); }

}  // namespace ie
