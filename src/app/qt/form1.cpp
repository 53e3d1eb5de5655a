#include "app/qt/form1.h"

#include <QFont>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "app/qt/directory_list_widget.h"
#include "app/qt/error_box.h"
#include "app/qt/file_list_widget.h"
#include "app/qt/picture_box.h"
#include "app/qt/print_choices.h"
#include "app/qt/print_files_command.h"
#include "app/qt/prn_form2.h"
#include "app/qt/skin_provider.h"
#include "app/qt/skin_selector.h"
#include "app/qt/skins.h"
#include "app/qt/user_settings.h"
#include "app/print_files.h"
#include "io/imageio.h"
#include "platform/sysutils.h"
#include "view/image_proc.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

QFrame* MakePanel(QWidget* parent) {
  auto* p = new QFrame(parent);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setLineWidth(1);
  return p;
}

const QString kListKey = QStringLiteral("MainWindow/List");
const QString kFolderKey = QStringLiteral("MainWindow/Folder");
const QString kSizeKey = QStringLiteral("MainWindow/Size");
const QString kMaximizedKey = QStringLiteral("MainWindow/Maximized");

QIcon WindowIcon() {
  QImage img(48, 48, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setBrush(QColor(90, 90, 100));
  p.drawRoundedRect(4, 18, 40, 18, 3, 3);             // printer body
  p.setBrush(Qt::white);
  p.drawRect(12, 4, 24, 16);                          // paper in
  p.drawRect(12, 32, 24, 12);                         // paper out
  p.setBrush(QColor(40, 140, 220));
  p.drawRect(15, 35, 8, 6);                           // a picture on it
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

const char* const TForm1::kDefaultFolder = "C:\\Dalvo Quennet\\04 Imagenes\\";

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Print Seleccionada Imagen .Bmp"));
  setWindowIcon(WindowIcon());
  // 8 point at 96 DPI; the system sans-serif stands in for MS Sans Serif.
  QFont f(QStringLiteral("Sans Serif"));
  f.setPointSize(8);
  setFont(f);
  setMinimumSize(kBaseWidth, kBaseHeight);
  resize(kBaseWidth, kBaseHeight);

  // The hidden view takes its stored bounds while its settings apply, so it
  // starts with a 25 x 441 image of the button-face colour.
  fImageView1 = std::make_unique<TImageView>();
  fImageView1->SetBounds(25, 441);
  fImageView1->Loaded();
  fImageView1->AutoStretch = true;
  fImageView1->ZoomFilter = rfProjectBW;
  ImageView1Widget = new TImageViewWidget(*fImageView1, this);
  ImageView1Widget->setGeometry(0, 8, 25, 441);
  ImageView1Widget->setVisible(false);

  Panel1 = MakePanel(this);
  FileListBox1 = new TFileListWidget(Panel1);
  DirectoryListBox1 = new TDirectoryListWidget(Panel1);
  DirectoryListBox1->Model().FileList = &FileListBox1->Model();
  FilterComboBox1 = new QComboBox(Panel1);
  for (const auto& choice : kFileListChoices) FilterComboBox1->addItem(QString::fromUtf8(choice.Caption));
  SkinSelector1 = new TSkinSelector(TSkinManager::Instance(), Panel1);
  SkinProvider1 = new TSkinProvider(this);

  Panel2 = MakePanel(this);
  Panel2->raise();  // overlaps Panel1 by 4 pixels and lies above it
  Image1 = new TPictureBox(Panel2);

  Panel3 = MakePanel(this);
  Label1 = new QLabel(QStringLiteral("C:\\...\\tools"), Panel3);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The last run's choices; what is not there, or not valid, keeps the
  // first start's.
  {
    TUserSettings settings;
    const int list = settings.Choice(kListKey, 0, static_cast<int>(kFileListChoices.size()));
    FilterComboBox1->setCurrentIndex(list);
    FileListBox1->Model().SetMask(kFileListChoices[static_cast<size_t>(list)].Mask);
    QSize size = settings.Size(kSizeKey, minimumSize());
    if (size.isValid()) {
      // A size kept from a larger screen still fits this one.
      if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
      resize(size.expandedTo(minimumSize()));
    }
    if (settings.Flag(kMaximizedKey, false)) setWindowState(windowState() | Qt::WindowMaximized);
    fSavedFolder = settings.Text(kFolderKey).toStdString();
  }
  PlaceControls();

  QWidget::setTabOrder(FileListBox1, DirectoryListBox1);
  QWidget::setTabOrder(DirectoryListBox1, FilterComboBox1);
  QWidget::setTabOrder(FilterComboBox1, SkinSelector1);

  DirectoryListBox1->Model().OnChange = [this](TObject*) { DirectoryListBox1Change(); };
  auto& files = FileListBox1->Model();
  files.OnChange = [this](TObject*) { FileListBox1Change(); };
  files.OnClick = [this](TObject*) { FileListBox1Click(); };
  files.OnDblClick = [this](TObject*) { FileListBox1DblClick(); };
  connect(FilterComboBox1, &QComboBox::currentIndexChanged, this,
          [this] { RunHandler([this] { FilterComboBox1Change(); }); });

  // An error of FormCreate is shown and creation goes on.
  RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1() {
  // Kept however the run ends: the window closed, or the program stopped.
  SaveSettings();
  // The widget refers to the view: it goes before the view does.
  delete ImageView1Widget;
}

void TForm1::PlaceControls() {
  // At the smallest size every part has its first place. Room beyond it
  // goes a quarter to the lists, the rest to the preview; in height a third
  // to the folder list, the rest to the file list and the preview, while
  // the path line stays at the bottom, full width.
  const int dw = std::max(0, width() - kBaseWidth), dh = std::max(0, height() - kBaseHeight);
  const int lists = dw / 4, folders = dh / 3;
  Panel1->setGeometry(0, -10, 238 + lists, 459 + dh);
  DirectoryListBox1->setGeometry(4, 14, 222 + lists, 150 + folders);
  FilterComboBox1->setGeometry(5, 170 + folders, 221 + lists, 22);
  FileListBox1->setGeometry(5, 196 + folders, 221 + lists, 229 + dh - folders);
  SkinSelector1->setGeometry(5, 428 + dh, 221 + lists, 22);
  Panel2->setGeometry(234 + lists, 0, 501 + dw - lists, 449 + dh);
  Image1->setGeometry(4, 4, 493 + dw - lists, 441 + dh);
  Panel3->setGeometry(0, 448 + dh, 735 + dw, 33);
  Label1->setGeometry(0, 7, 721 + dw, 17);
}

void TForm1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceControls();
}

void TForm1::SaveSettings() {
  TUserSettings settings;
  settings.SetChoice(kListKey, FilterComboBox1->currentIndex());
  // The folder the start fell back on, after the box, is no choice of the
  // user's: the next start looks for the default folder again.
  if (fFolderShown)
    settings.SetText(kFolderKey, QString::fromStdString(DirectoryListBox1->Model().Directory()));
  const bool maximized = isMaximized();
  settings.SetFlag(kMaximizedKey, maximized);
  // Maximised, the size to keep is the one it comes back to.
  const QSize size = maximized ? normalGeometry().size() : this->size();
  if (size.width() >= kBaseWidth && size.height() >= kBaseHeight) settings.SetSize(kSizeKey, size);
  settings.Save();
}

void TForm1::FormCreate() {
  // The folder of the last run while it is still there; else the default.
  if (!fSavedFolder.empty()) {
    try {
      DirectoryListBox1->Model().SetDirectory(fSavedFolder);
      return;
    } catch (const EInOutError&) {
    }
  }
  const std::string folder = MapDrivePath(kDefaultFolder);
  try {
    DirectoryListBox1->Model().SetDirectory(folder);
  } catch (const EInOutError& e) {
    // The message as it stands, then the folder it looked for: the user
    // can make it, or choose another.
    throw Exception(std::string(e.what()) + ".\n\"" + ReadableFileName(folder) + "\"");
  }
}

void TForm1::DirectoryListBox1Change() {
  fFolderShown = true;
  // The list of the new folder starts with nothing chosen: no picture of
  // the old one stays beside it.
  Image1->SetPicture(QImage());
}

void TForm1::FileListBox1Change() {
  Label1->setText(QString::fromStdString(FileListBox1->Model().FileName()));
}

void TForm1::FileListBox1Click() {
  // A failed read raises before the old picture is replaced.
  const QImage picture = ReadPreviewPicture(FileListBox1->Model().FileName());
  Image1->SetPicture(picture);
}

void TForm1::FilterComboBox1Change() {
  const int list = FilterComboBox1->currentIndex();
  if (list < 0 || list >= static_cast<int>(kFileListChoices.size())) return;
  FileListBox1->Model().SetMask(kFileListChoices[static_cast<size_t>(list)].Mask);
  // The list starts again with nothing chosen, as in another folder.
  Image1->SetPicture(QImage());
}

void TForm1::FileListBox1DblClick() {
  const std::vector<std::string> files = FileListBox1->Model().ChosenFiles();
  if (files.size() > 1) {
    // Several files print as the program given them on its command line
    // does: one dialog, one job, a page each in list order. Its errors
    // reach their own box.
    PrintFilesCommand(files);
    return;
  }
  // The print command: load the file into the hidden view, print it through
  // the dialog, then undo. An open error ends the command here and reaches
  // the error box.
  if (files.empty()) return;
  const std::string& name = files.front();
  TImageIO* io = ImageView1().IO();
  if (!fUnitSet) {
    // The first dialog offers the locale's unit, unless the user switched.
    io->DialogsMeasureUnit = LocaleMeasureUnit();
    fUnitSet = true;
  }
  // The choices as the last dialog left them, of this run or an earlier
  // one, and whether it printed one file or several.
  LoadPrintChoices(*io);
  io->LoadFromFile(name);
  // The dialog must never open on a picture the user did not choose: the
  // previous one stays in the view when a load fails or finds no pixels.
  if (!HasLoadedPicture(*io))
    throw EInvalidGraphic("Bitmap image is not valid");
  io->DoPrintPreviewDialog(iedtDialog, "", false, "");
  SavePrintChoices(*io);
  ImageView1().Proc()->Undo(false);
}

}  // namespace ie
