#include "app/qt/form1.h"

#include <QFont>
#include <QPainter>

#include "app/qt/directory_list_widget.h"
#include "app/qt/error_box.h"
#include "app/qt/file_list_widget.h"
#include "app/qt/picture_box.h"
#include "app/qt/print_choices.h"
#include "app/qt/prn_form2.h"
#include "app/qt/skin_provider.h"
#include "app/qt/skin_selector.h"
#include "app/qt/skins.h"
#include "app/print_files.h"
#include "io/imageio.h"
#include "platform/sysutils.h"
#include "view/image_proc.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

QFrame* MakePanel(QWidget* parent, const QRect& bounds) {
  auto* p = new QFrame(parent);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setLineWidth(1);
  p->setGeometry(bounds);
  return p;
}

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
  resize(743, 477);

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

  Panel1 = MakePanel(this, QRect(0, -10, 238, 459));
  FileListBox1 = new TFileListWidget(Panel1);
  FileListBox1->setGeometry(5, 182, 221, 243);
  FileListBox1->Model().SetMask("*.Bmp");
  DirectoryListBox1 = new TDirectoryListWidget(Panel1);
  DirectoryListBox1->setGeometry(4, 14, 222, 162);
  DirectoryListBox1->Model().FileList = &FileListBox1->Model();
  SkinSelector1 = new TSkinSelector(TSkinManager::Instance(), Panel1);
  SkinSelector1->setGeometry(5, 428, 221, 22);
  SkinProvider1 = new TSkinProvider(this);

  Panel2 = MakePanel(this, QRect(234, 0, 501, 449));
  Panel2->raise();  // overlaps Panel1 by 4 pixels and lies above it
  Image1 = new TPictureBox(Panel2);
  Image1->setGeometry(4, 4, 493, 441);

  Panel3 = MakePanel(this, QRect(0, 448, 735, 33));
  Label1 = new QLabel(QStringLiteral("C:\\...\\tools"), Panel3);
  Label1->setGeometry(0, 7, 721, 17);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QWidget::setTabOrder(FileListBox1, DirectoryListBox1);
  QWidget::setTabOrder(DirectoryListBox1, SkinSelector1);

  DirectoryListBox1->Model().OnChange = [this](TObject*) { DirectoryListBox1Change(); };
  auto& files = FileListBox1->Model();
  files.OnChange = [this](TObject*) { FileListBox1Change(); };
  files.OnClick = [this](TObject*) { FileListBox1Click(); };
  files.OnDblClick = [this](TObject*) { FileListBox1DblClick(); };

  // An error of FormCreate is shown and creation goes on.
  RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1() {
  // The widget refers to the view: it goes before the view does.
  delete ImageView1Widget;
}

void TForm1::FormCreate() {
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

void TForm1::FileListBox1DblClick() {
  // The print command: load the file into the hidden view, print it through
  // the dialog, then undo. An open error ends the command here and reaches
  // the error box.
  const std::string name = FileListBox1->Model().FileName();
  if (name.empty()) return;
  TImageIO* io = ImageView1().IO();
  if (!fUnitSet) {
    // The first dialog offers the locale's unit, or the one the user
    // switched to in an earlier run, with the choices kept then.
    io->DialogsMeasureUnit = LocaleMeasureUnit();
    LoadPrintChoices(*io);
    fUnitSet = true;
  }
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
