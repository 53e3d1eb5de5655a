// The main window: the folder list, the file list with its choice of what
// it lists, the path line and the proportional preview, with their
// handlers. It grows from its first size, and keeps its size, folder and
// list choice in the user's settings.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace ie {

class TDirectoryListWidget;
class TFileListWidget;
class TPictureBox;
class TImageView;
class TImageViewWidget;
class TSkinProvider;
class TSkinSelector;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The default folder, in its compiled-in form.
  static const char* const kDefaultFolder;

  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  TFileListWidget* FileListBox1 = nullptr;
  // What the file list lists: BMP pictures, or every kind that prints.
  QComboBox* FilterComboBox1 = nullptr;
  TDirectoryListWidget* DirectoryListBox1 = nullptr;
  // Works on the program's skin manager, when there is one.
  TSkinSelector* SkinSelector1 = nullptr;
  TSkinProvider* SkinProvider1 = nullptr;
  TPictureBox* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  // The hidden view that holds the image the user prints.
  TImageView& ImageView1() { return *fImageView1; }
  TImageViewWidget* ImageView1Widget = nullptr;

  void FormCreate();
  void DirectoryListBox1Change();
  void FileListBox1Change();
  void FileListBox1Click();
  void FileListBox1DblClick();
  void FilterComboBox1Change();

  // The window's first size, which is also the smallest it may take.
  static constexpr int kBaseWidth = 743, kBaseHeight = 477;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void PlaceControls();
  void SaveSettings();

  std::unique_ptr<TImageView> fImageView1;
  bool fUnitSet = false;  // the dialogs' unit was set from the locale
  std::string fSavedFolder;   // the folder of the last run, "" for none
  bool fFolderShown = false;  // the folder list holds a folder worth keeping
};

}  // namespace ie
