// The file list: the entries of one folder that match a mask, sorted without
// regard to case, with the exact order of its change, click and double-click
// notifications. The widget on screen only forwards user actions here.
//
// Beside the current item (ItemIndex, which the notifications follow) the
// list keeps the chosen items: a plain click or key chooses the current one
// alone, so with one file chosen the list behaves as a single-choice list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/type_ahead.h"
#include "platform/object.h"

namespace ie {

// How a click or a key move treats the items already chosen.
enum class TSelectHow {
  Only,    // the item alone (a plain click or key)
  Toggle,  // the item in or out, the others kept (Ctrl with a click)
  Extend,  // the run from the anchor to the item (Shift)
  Keep,    // only the current item moves (Ctrl with a key)
};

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

  bool IsSelected(int index) const;
  // The chosen items' indexes, in list order.
  std::vector<int> Selected() const;
  // What a double-click or Enter prints: the chosen files' full paths in
  // list order or, with none chosen, the current file; empty for neither.
  std::vector<std::string> ChosenFiles() const;

  // User actions, as the widget reports them. A plain press on an item of
  // a larger choice keeps the choice until the button is released over it,
  // and a double-click there brings the whole choice back: the double-click
  // then acts on all of it.
  void Click(int index, TSelectHow how = TSelectHow::Only);
  void Release(int index);
  void DoubleClick(int index);
  // Arrow keys and the like: select `index` (clamped into the list).
  void KeySelect(int index, TSelectHow how = TSelectHow::Only);
  // Ctrl+Space: the current item in or out of the choice.
  void ToggleCurrent();
  // Ctrl+A: every item chosen; the current item stays.
  void SelectAll();
  // Enter: the double-click's notification, when there is anything to act on.
  void Activate();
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
  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(fItems.size()); }
  // Moves the current item to `index` and updates the choice as `how` says.
  void MoveTo(int index, TSelectHow how, bool byMouse);
  void ChooseOnly(int index);

  std::string fDirectory;
  std::string fMask = "*.*";
  std::vector<std::string> fItems;
  int fItemIndex = -1;
  std::vector<bool> fChosen;  // one flag an item
  int fAnchor = -1;           // where a Shift run starts
  int fPendingOnly = -1;      // a plain press on a larger choice, until released
  int fReleasedAt = -1;       // where that release narrowed the choice ...
  std::vector<bool> fBeforeRelease;  // ... and the choice it narrowed
  int fLastReported = -1;
  bool fShown = false;
  TTypeAhead fTypeAhead;
};

// What the main window's list offers: a caption and the mask it lists. The
// first is the default; the index is what the user's settings keep.
struct TFileListChoice {
  const char* Caption;
  const char* Mask;
};
extern const std::array<TFileListChoice, 2> kFileListChoices;

// Resolves a folder name as entering it would: a trailing slash dropped, a
// relative name taken from `base`, links resolved. Raises EInOutError with
// the code of the failure when the folder cannot be entered.
std::string EnterFolder(const std::string& value, const std::string& base);

// The process's working folder.
std::string CurrentFolder();

// "folder/name", without doubling the slash of the root.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace ie
