// The file list: the entries of one folder that match a mask, sorted without
// regard to case, with the exact order of its change, click and double-click
// notifications. The widget on screen only forwards user actions here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/type_ahead.h"
#include "platform/object.h"

namespace ie {

class TFileListBox : public TObject {
 public:
  // The list starts on the process's working folder, mask "*.*".
  TFileListBox();

  const std::string& Directory() const { return fDirectory; }
  // Changes the folder and re-reads; a folder that cannot be entered raises
  // EInOutError and changes nothing. The same folder (case ignored) does
  // nothing.
  void SetDirectory(const std::string& value);
  const std::string& Mask() const { return fMask; }
  void SetMask(const std::string& value);

  const std::vector<std::string>& Items() const { return fItems; }
  int ItemIndex() const { return fItemIndex; }
  // Full path of the selected file, or "" with nothing selected.
  std::string FileName() const;

  // The list now exists on screen: the first showing reads the folder.
  void Shown();
  bool IsShown() const { return fShown; }

  // User actions, as the widget reports them.
  void Click(int index);
  void DoubleClick(int index);
  // Arrow keys and the like: select `index` (clamped into the list).
  void KeySelect(int index);
  void TypeChar(char c, std::int64_t nowMs);
  void Backspace();

  TNotifyEvent OnChange, OnClick, OnDblClick;
  // Busy pointer on (true) while a long read runs, off (false) after it.
  std::function<void(bool)> OnBusy;
  // The widget follows the items and the selection through this.
  std::function<void()> OnItemsChanged;

 private:
  void Read();
  void ChangeStep();
  void SelectionNotification();
  void SelectByPrefix(const std::string& prefix);

  std::string fDirectory;
  std::string fMask = "*.*";
  std::vector<std::string> fItems;
  int fItemIndex = -1;
  int fLastReported = -1;
  bool fShown = false;
  TTypeAhead fTypeAhead;
};

// Resolves a folder name as entering it would: a trailing slash dropped, a
// relative name taken from `base`, links resolved. Raises EInOutError with
// the code of the failure when the folder cannot be entered.
std::string EnterFolder(const std::string& value, const std::string& base);

// The process's working folder.
std::string CurrentFolder();

// "folder/name", without doubling the slash of the root.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace ie
