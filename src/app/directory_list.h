// The folder list: the current folder's path from the root, then its
// subfolders; it drives the linked file list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/type_ahead.h"
#include "platform/object.h"

namespace ie {

class TFileListBox;

enum class TDirItemKind { Open, Current, Closed };

struct TDirItem {
  std::string Text;
  TDirItemKind Kind;
};

class TDirectoryListBox : public TObject {
 public:
  // The list starts on the process's working folder.
  TDirectoryListBox();

  const std::string& Directory() const { return fDirectory; }
  // Enters the folder (EInOutError when it cannot be entered; nothing
  // changes then), rebuilds the items, passes the folder to the file list,
  // then fires OnChange. Empty or the current folder does nothing.
  void SetDirectory(const std::string& value);

  TFileListBox* FileList = nullptr;
  TNotifyEvent OnChange;
  std::function<void()> OnItemsChanged;

  const std::vector<TDirItem>& Items() const { return fItems; }
  int ItemIndex() const { return fItemIndex; }
  int CurrentIndex() const { return fCurrent; }
  // Pixels from the item's left edge to its picture.
  int Indent(int index) const;
  // The text as drawn: lower case only on volumes that do not keep case.
  std::string DrawText(int index) const;
  // The folder an item stands for.
  std::string ItemPath(int index) const;
  bool PreservesCase() const { return fPreserveCase; }
  bool CaseSensitive() const { return fCaseSensitive; }

  // The list now exists on screen: the items are built again.
  void Shown();
  // User actions: a click or an arrow only moves the selection; a
  // double-click or Enter changes to the item's folder.
  void Select(int index);
  void Activate(int index);
  void TypeChar(char c, std::int64_t nowMs);
  void Backspace();

 private:
  void BuildItems();
  void SelectByPrefix(const std::string& prefix);

  std::string fDirectory;
  std::vector<TDirItem> fItems;
  int fItemIndex = -1;
  int fCurrent = -1;
  bool fPreserveCase = true;
  bool fCaseSensitive = true;
  TTypeAhead fTypeAhead;
};

}  // namespace ie
