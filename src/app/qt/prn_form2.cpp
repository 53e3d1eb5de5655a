#include "app/qt/prn_form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/print_files.h"
#include "app/qt/error_box.h"
#include "app/qt/job_progress.h"
#include "app/qt/up_down.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/locale.h"
#include "print/print_preview_params.h"
#include "print/dialog_notes.h"
#include "print/print_image.h"
#include "print/printer.h"
#include "print/qt/qt_printer.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

// The hourglass for as long as it lives, restored however the work ends.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Sets a flag for as long as it lives.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TFlagScope() { fFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& fFlag;
};

// A 16 x 16 page: a dark frame two pixels wide and a dark 6 x 6 block at the
// place (row, column) of the 3 x 3 grid. Kept in Qt's pixmap cache under a
// name of its own, so that every dialog shows the same nine pixmaps: Qt
// caches what it draws of an icon by the pixmap's identity, and new ones at
// every opening would leave new entries there each time.
QPixmap PositionPicture(int row, int column) {
  const QString key = QStringLiteral("quennet-position-%1-%2").arg(row).arg(column);
  if (QPixmap cached; QPixmapCache::find(key, &cached)) return cached;
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const QColor dark(48, 48, 48);
  p.fillRect(0, 0, 16, 2, dark);
  p.fillRect(0, 14, 16, 2, dark);
  p.fillRect(0, 0, 2, 16, dark);
  p.fillRect(14, 0, 2, 16, dark);
  // One pixel of paper between the block and the frame at the edges.
  constexpr int kOffset[] = {3, 5, 7};
  p.fillRect(kOffset[column], kOffset[row], 6, 6, dark);
  p.end();
  const QPixmap picture = QPixmap::fromImage(img);
  QPixmapCache::insert(key, picture);
  return picture;
}

template <typename T>
T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* c = new T(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(x, y, w, h);
  return c;
}

// A label sized to its text, as the stored width was for the design font:
// left-aligned labels grow with a wider font or a longer word, centred ones
// keep their width and centre the text in it.
class TAutoSizeLabel : public QLabel {
 public:
  TAutoSizeLabel(QWidget* parent, int storedWidth) : QLabel(parent), fStoredWidth(storedWidth) {}

 protected:
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) Fit();
  }

 public:
  void Fit() {
    if (alignment() & Qt::AlignHCenter) return;
    resize(std::max(fStoredWidth, sizeHint().width()), height());
  }

 private:
  int fStoredWidth;
};

// A box's title, cut with an ellipsis where the box is too narrow for it
// (a long word of some language), the whole title then in its tooltip.
void FitBoxTitle(QGroupBox* box) {
  const QString whole = box->property("wholeTitle").toString();
  // The title starts a little in from the frame and ends before it.
  const int room = box->width() - 20;
  const QString shown = box->fontMetrics().elidedText(whole, Qt::ElideRight, room);
  box->setTitle(shown);
  box->setToolTip(shown == whole ? QString() : whole.trimmed());
}

void SetBoxTitle(QGroupBox* box, const QString& text) {
  box->setProperty("wholeTitle", text);
  FitBoxTitle(box);
}

// After a text change: the label's width follows its new text.
void SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  if (auto* fitting = dynamic_cast<TAutoSizeLabel*>(label)) fitting->Fit();
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
  auto* l = new TAutoSizeLabel(parent, w);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(x, y, w, h);
  l->setAlignment(align);
  SetLabelText(l, QString::fromUtf8(text));
  return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                    int h) {
  auto* e = Make<QLineEdit>(parent, name, x, y, w, h);
  e->setText(QString::fromUtf8(text));
  return e;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A line of text over the page preview, on a veil of paper, hidden at first.
QLabel* MakeLine(QWidget* parent, const char* name, Qt::Alignment align) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(align);
  l->setAutoFillBackground(true);
  l->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 210); color: #303030; padding: 0 3px;"));
  l->hide();
  return l;
}

// The dialog's smallest size, as the form stores it.
constexpr int kFormWidth = 662, kFormHeight = 354;

// The longest value a number field must show whole.
const QString kWidestNumber = QStringLiteral("127.78");

}  // namespace

TPrintDialogState& PrintDialogState() {
  static TPrintDialogState state;
  return state;
}

TfiePrnForm2::TfiePrnForm2(QWidget* parent) : QDialog(parent) {
  Build();
  Wire();
  FormCreate();
}

TfiePrnForm2::~TfiePrnForm2() {
  // The widget refers to the view: it goes before the view does.
  delete ImageView1Widget;
}

void TfiePrnForm2::Build() {
  setObjectName(QStringLiteral("fiePrnForm2"));
  // A fixed dialog frame whose border icons are minimize and maximize, with
  // no system menu and so no close box: the dialog ends with OK or Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint);
  // The form's size is the smallest; the page preview takes what is added.
  setMinimumSize(kFormWidth, kFormHeight);
  resize(kFormWidth, kFormHeight);
  setSizeGripEnabled(true);
  setWindowTitle(QStringLiteral("Print"));

  Image1 = Make<QLabel>(this, "Image1", 0, 0, kFormWidth, kFormHeight);

  GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 8, 8, 191, 136);
  SetBoxTitle(GroupBox1, QStringLiteral(" Margins (inches) "));
  Edit1 = MakeEdit(GroupBox1, "Edit1", "1", 66, 20, 41, 21);
  UpDown1 = Make<TUpDown>(GroupBox1, "UpDown1", 107, 20, 16, 21);
  Label1 = MakeLabel(GroupBox1, "Label1", "Top", 56, 44, 63, 13, Qt::AlignHCenter | Qt::AlignTop);
  Edit2 = MakeEdit(GroupBox1, "Edit2", "1", 10, 60, 41, 21);
  UpDown2 = Make<TUpDown>(GroupBox1, "UpDown2", 51, 60, 14, 21);
  Edit3 = MakeEdit(GroupBox1, "Edit3", "1", 122, 60, 41, 21);
  UpDown3 = Make<TUpDown>(GroupBox1, "UpDown3", 163, 60, 16, 21);
  Label2 = MakeLabel(GroupBox1, "Label2", "Left", 3, 84, 57, 13, Qt::AlignHCenter | Qt::AlignTop);
  Label3 = MakeLabel(GroupBox1, "Label3", "Right", 111, 84, 61, 13, Qt::AlignHCenter | Qt::AlignTop);
  Edit4 = MakeEdit(GroupBox1, "Edit4", "1", 66, 92, 41, 21);
  UpDown4 = Make<TUpDown>(GroupBox1, "UpDown4", 107, 92, 16, 21);
  Label4 = MakeLabel(GroupBox1, "Label4", "Bottom", 53, 116, 65, 13, Qt::AlignHCenter | Qt::AlignTop);

  GroupBox2 = Make<QGroupBox>(this, "GroupBox2", 204, 8, 137, 137);
  SetBoxTitle(GroupBox2, QStringLiteral(" Position "));
  for (int i = 0; i < 9; ++i) {
    const int row = i / 3, column = i % 3;
    const std::string name = "SpeedButton" + std::to_string(i + 1);
    auto* b = Make<QToolButton>(GroupBox2, name.c_str(), 19 + 36 * column, 24 + 36 * row, 25, 25);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    // Speed buttons take no keyboard focus.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(PositionPicture(row, column));
    b->setIconSize(QSize(16, 16));
    SpeedButtons[i] = b;
  }
  SpeedButtons[ppCenter]->setChecked(true);

  GroupBox3 = Make<QGroupBox>(this, "GroupBox3", 8, 152, 191, 153);
  SetBoxTitle(GroupBox3, QStringLiteral(" Size "));
  ComboBox1 = Make<QComboBox>(GroupBox3, "ComboBox1", 6, 19, 179, 21);
  ComboBox1->addItems({QStringLiteral("Normal"), QStringLiteral("Fit to page"),
                       QStringLiteral("Stretch to page"), QStringLiteral("Specified size")});
  ComboBox1->setCurrentIndex(-1);
  Label5 = MakeLabel(GroupBox3, "Label5", "Width", 8, 60, 28, 13);
  Edit5 = MakeEdit(GroupBox3, "Edit5", "6", 71, 57, 39, 21);
  UpDown5 = Make<TUpDown>(GroupBox3, "UpDown5", 110, 57, 16, 21);
  Label7 = MakeLabel(GroupBox3, "Label7", "inches", 128, 60, 31, 13);
  Label6 = MakeLabel(GroupBox3, "Label6", "Height", 9, 100, 31, 13);
  Edit6 = MakeEdit(GroupBox3, "Edit6", "4", 71, 97, 39, 21);
  UpDown6 = Make<TUpDown>(GroupBox3, "UpDown6", 110, 97, 16, 21);
  Label8 = MakeLabel(GroupBox3, "Label8", "inches", 128, 100, 31, 13);
  KeepShapeBox = Make<QCheckBox>(GroupBox3, "KeepShape", 8, 124, 177, 21);
  KeepShapeBox->setText(Q(DialogNote(dnKeepShape, msEnglish)));

  GroupBox4 = Make<QGroupBox>(this, "GroupBox4", 204, 152, 137, 81);
  SetBoxTitle(GroupBox4, QStringLiteral(" Gamma correction "));
  Label9 = MakeLabel(GroupBox4, "Label9", "Value", 10, 22, 27, 13);
  Edit7 = MakeEdit(GroupBox4, "Edit7", "1", 68, 19, 32, 21);
  UpDown7 = Make<TUpDown>(GroupBox4, "UpDown7", 101, 19, 16, 21);

  GroupBox6 = Make<QGroupBox>(this, "GroupBox6", 204, 237, 137, 68);
  SetBoxTitle(GroupBox6, QStringLiteral(" Measure units "));
  Label10 = MakeLabel(GroupBox6, "Label10", "Units", 10, 30, 24, 13);
  ComboBox2 = Make<QComboBox>(GroupBox6, "ComboBox2", 52, 26, 76, 21);
  ComboBox2->addItems({QStringLiteral("Inches"), QStringLiteral("cm")});
  ComboBox2->setCurrentIndex(-1);

  GroupBox5 = Make<QGroupBox>(this, "GroupBox5", 346, 8, 313, 345);
  SetBoxTitle(GroupBox5, QStringLiteral(" Preview "));
  fImageView1 = std::make_unique<TImageView>();
  fImageView1->BackgroundStyle = iebsSoftShadow;
  // The page picture is a little larger than the fitted view: drawn with
  // smoothing, its one-pixel margin frame never drops out.
  fImageView1->ZoomFilter = rfFastLinear;
  fImageView1->SetBounds(309, 328);
  fImageView1->Loaded();
  ImageView1Widget = new TImageViewWidget(*fImageView1, GroupBox5);
  ImageView1Widget->setObjectName(QStringLiteral("ImageView1"));
  ImageView1Widget->setGeometry(2, 15, 309, 328);
  ImageView1Widget->setCursor(Qt::ArrowCursor);
  CutNoteLabel = new QLabel(GroupBox5);
  CutNoteLabel->setObjectName(QStringLiteral("CutNote"));
  CutNoteLabel->setWordWrap(true);
  CutNoteLabel->setAlignment(Qt::AlignCenter);
  CutNoteLabel->setAutoFillBackground(true);
  CutNoteLabel->setFrameShape(QFrame::Box);
  CutNoteLabel->setStyleSheet(QStringLiteral("background: #fff3c4; color: #5a4300; border: 1px solid #c9a400;"));
  CutNoteLabel->hide();
  QueueLabel = MakeLine(GroupBox5, "QueueLine", Qt::AlignLeft | Qt::AlignVCenter);
  SizeLabel = MakeLine(GroupBox5, "SizeLine", Qt::AlignCenter);
  LoadingLabel = MakeLine(GroupBox5, "LoadingNote", Qt::AlignCenter);
  PreviousPageButton = new QToolButton(GroupBox5);
  PreviousPageButton->setObjectName(QStringLiteral("PreviousPage"));
  PreviousPageButton->setArrowType(Qt::LeftArrow);
  NextPageButton = new QToolButton(GroupBox5);
  NextPageButton->setObjectName(QStringLiteral("NextPage"));
  NextPageButton->setArrowType(Qt::RightArrow);
  PageLabel = MakeLine(GroupBox5, "PageLine", Qt::AlignCenter);
  for (QWidget* w : std::initializer_list<QWidget*>{PreviousPageButton, NextPageButton, PageLabel}) w->hide();
  PlacePreview();

  Button1 = Make<QPushButton>(this, "Button1", 16, 320, 75, 25);
  Button1->setText(QStringLiteral("OK"));
  Button1->setDefault(true);
  Button2 = Make<QPushButton>(this, "Button2", 104, 320, 75, 25);
  Button2->setText(QStringLiteral("Cancel"));
  Button2->setAutoDefault(false);
  Button4 = Make<QPushButton>(this, "Button4", 206, 320, 135, 25);
  Button4->setText(QStringLiteral("Printer Setup"));
  Button4->setAutoDefault(false);

  Edits = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
  UpDowns = {UpDown1, UpDown2, UpDown3, UpDown4, UpDown5, UpDown6, UpDown7};
  SetSizeFieldsShown(false);
  FitFields();
  fResized.setSingleShot(true);
  fResized.setInterval(80);

  // Group by group, as the form stores it.
  QWidget* const order[] = {Edit1,   Edit2,   Edit3,   Edit4,   UpDown1, UpDown2,
                            UpDown3, UpDown4, ComboBox1, Edit5,  Edit6,   UpDown5,
                            UpDown6, KeepShapeBox, Edit7, UpDown7, Button1, Button2, Button4,
                            ComboBox2};
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfiePrnForm2::Wire() {
  for (QLineEdit* e : Edits)
    connect(e, &QLineEdit::textChanged, this, [this, e] { Guard([&] { printpreview(e); }); });
  for (QToolButton* b : SpeedButtons)
    connect(b, &QToolButton::clicked, this, [this, b] { Guard([&] { printpreview(b); }); });
  for (int i = 0; i < 7; ++i)
    connect(UpDowns[i], &TUpDown::clicked, this,
            [this, i](bool up) { Guard([&] { UpDownClick(i, up); }); });
  // A choice of the user, not the selection that loading makes.
  connect(ComboBox1, &QComboBox::activated, this, [this] { Guard([&] { ComboBox1Change(); }); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { Guard([&] { ComboBox2Change(); }); });
  // Typed by the user, not set by the dialog: the other side follows.
  for (const int i : {kEditWidth, kEditHeight})
    connect(Edits[i], &QLineEdit::textEdited, this, [this, i] { Guard([&] { KeepShapeFrom(i); }); });
  connect(KeepShapeBox, &QCheckBox::toggled, this, [this](bool on) {
    PrintDialogState().KeepShape = on;
    if (on) Guard([&] { KeepShapeFrom(kEditWidth); });
  });
  connect(&fResized, &QTimer::timeout, this, [this] {
    if (isVisible() && fActivatedSinceShow && !fInActivate) Guard([&] { printpreview(this); });
  });
  connect(PreviousPageButton, &QToolButton::clicked, this, [this] { Guard([&] { ShowPage(fPage - 1); }); });
  connect(NextPageButton, &QToolButton::clicked, this, [this] { Guard([&] { ShowPage(fPage + 1); }); });
  connect(Button1, &QPushButton::clicked, this, &TfiePrnForm2::OkClicked);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button4, &QPushButton::clicked, this, [this] { Guard([&] { Button4Click(); }); });
}

template <typename F>
bool TfiePrnForm2::Guard(F&& handler) {
  bool done = false;
  RunHandler([&] {
    handler();
    done = true;
  });
  return done;
}

void TfiePrnForm2::FormCreate() {
  // Only other dialog styles paint a background here.
}

bool TfiePrnForm2::event(QEvent* e) {
  if (e->type() == QEvent::Show) {
    fActivatedSinceShow = false;
    // A window system need not activate a new window (a Wayland compositor
    // without a keyboard, or one that keeps the focus where it is): being
    // shown counts as the first activation.
    QMetaObject::invokeMethod(this, &TfiePrnForm2::Activated, Qt::QueuedConnection);
  }
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate) Activated();
  return handled;
}

void TfiePrnForm2::Activated() {
  if (fActivatedSinceShow || fInActivate || !isVisible()) return;
  fActivatedSinceShow = true;
  Guard([this] { FormActivate(); });
}

void TfiePrnForm2::FormActivate() {
  TFlagScope inActivate(fInActivate);
  // The dialog paints itself before the first, slower preview.
  QCoreApplication::processEvents();
  {
    TFlagScope loading(activating);
    LoadParameters();
    if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(iesFITTOPAGE);
    const bool selectable = IsSelectableUnit(fDialogsMeasureUnit);
    GroupBox6->setVisible(selectable);
    if (selectable) ComboBox2->setCurrentIndex(fDialogsMeasureUnit == ieduSelectableDefCm ? 1 : 0);
  }
  UpdatePaging();
  // While the queues are being asked for, the line waits for them.
  if (!fQueueWatch) UpdateQueueLine();
  printpreview(this);
}

void TfiePrnForm2::ShowPage(int page) {
  if (page < 1 || page > PageCount || page == fPage) return;
  // A page that does not load raises before anything changes.
  TImageIO* source = page == 1 || !PagePicture ? io : &PagePicture(page);
  fPage = page;
  fPageSource = source == io ? nullptr : source;
  UpdatePaging();
  printpreview(this);
}

void TfiePrnForm2::UpdatePaging() {
  const bool paged = PageCount > 1 && PagePicture;
  for (QWidget* w : std::initializer_list<QWidget*>{PreviousPageButton, NextPageButton, PageLabel})
    w->setVisible(paged);
  if (!paged) return;
  PageLabel->setText(Q(TPrintFiles::PageOf(fPage, PageCount, fLanguage)));
  PreviousPageButton->setEnabled(fPage > 1);
  NextPageButton->setEnabled(fPage < PageCount);
  PlacePreview();
}

void TfiePrnForm2::ResetPrinterWhileShown() {
  auto* qtPrinter = dynamic_cast<TQtPrinter*>(&Printer());
  if (qtPrinter == nullptr) return ResetPrinter(Printer());
  qtPrinter->UseFileUntilListed();
  fQueueWatch = std::make_unique<TQueueWatch>(*qtPrinter, true);
  fQueueWatch->OnDone = [this](const TQueueFacts& facts) {
    if (!facts.Listed) return;
    auto* printer = dynamic_cast<TQtPrinter*>(&Printer());
    if (printer == nullptr) return;
    ShowQueueLine(facts.State, printer->CopiesSent(facts.DefaultCopies));
    // The queue's own paper, now known, shapes the page.
    if (!activating && !fInActivate && isVisible()) Guard([this] { printpreview(this); });
  };
}

void TfiePrnForm2::FinishQueueListing() {
  if (fQueueWatch && !fQueueWatch->Done()) fQueueWatch->Finish();
}

void TfiePrnForm2::UpdateQueueLine() {
  auto* qtPrinter = dynamic_cast<TQtPrinter*>(&Printer());
  if (qtPrinter == nullptr) return QueueLabel->hide();
  ShowQueueLine(qtPrinter->QueueStatus(), qtPrinter->CopiesSent());
}

void TfiePrnForm2::ShowQueueLine(const TQueueState& state, int copies) {
  auto* qtPrinter = dynamic_cast<TQtPrinter*>(&Printer());
  if (qtPrinter == nullptr) return QueueLabel->hide();
  // "queue · A4 · 2 × · stopped: paper jam"; the PDF file has no state.
  // A PDF file the user chose goes by its name.
  const std::string& file = qtPrinter->ChosenFile();
  const std::string queue = !file.empty()                ? ReadableFileName(std::filesystem::path(file).filename().string())
                            : qtPrinter->PrintsToFile() ? std::string("PDF")
                                                        : qtPrinter->QueueName();
  std::string line = queue + " · " + qtPrinter->PaperName() + " · " + std::to_string(copies) + " ×";
  if (state.Known && !qtPrinter->PrintsToFile()) {
    line += " · " + DialogNote(state.Stopped ? dnStopped : dnReady, fLanguage);
    if (state.Stopped && !state.Reason.empty()) line += ": " + state.Reason;
  }
  QueueLabel->setText(Q(line));
  QueueLabel->setToolTip(Q(line));
  QueueLabel->show();
}

TPrnFormControls TfiePrnForm2::Controls() const {
  TPrnFormControls c;
  for (size_t i = 0; i < Edits.size(); ++i) c.Edits[i] = Edits[i]->text().toStdString();
  for (int i = 0; i < 9; ++i)
    if (SpeedButtons[i]->isChecked()) {
      c.PositionDown = i;
      break;
    }
  c.SizeIndex = ComboBox1->currentIndex();
  c.SizeFieldsShown = !Edit5->isHidden();
  return c;
}

void TfiePrnForm2::ShowControls(const TPrnFormControls& c) {
  for (size_t i = 0; i < Edits.size(); ++i) Edits[i]->setText(Q(c.Edits[i]));
  if (c.PositionDown >= 0 && c.PositionDown < 9) SpeedButtons[c.PositionDown]->setChecked(true);
  ComboBox1->setCurrentIndex(c.SizeIndex);
  SetSizeFieldsShown(c.SizeFieldsShown);
}

void TfiePrnForm2::SetSizeFieldsShown(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{Label5, Label6, Label7, Label8, Edit5, Edit6,
                                                    UpDown5, UpDown6, KeepShapeBox}) {
    w->setEnabled(shown);
    w->setVisible(shown);
  }
}

void TfiePrnForm2::LoadParameters() {
  TPrnFormControls c = Controls();
  LoadDialogControls(*fPrintPreviewParams, PictureFacts(), fDialogsMeasureUnit, DecimalSeparator(), c);
  ShowControls(c);
}

void TfiePrnForm2::SaveParameters() {
  SaveDialogControls(Controls(), DecimalSeparator(), *fPrintPreviewParams);
}

double TfiePrnForm2::MeasureFactor() const { return ie::MeasureFactor(fDialogsMeasureUnit); }

void TfiePrnForm2::printpreview(QObject* Sender) {
  if (activating) return;
  const TPrintValues v = ReadPrintValues(Controls(), fDialogsMeasureUnit, DecimalSeparator());
  TBusyCursor busy;
  if (Sender == Button1) {
    // The job goes where the scheduler's answer puts it.
    FinishQueueListing();
    TPrinter& printer = Printer();
    // Without a task name the job is named after the picture's file.
    printer.Title = !fTaskName.empty()            ? fTaskName
                    : io->Params().FileName.empty() ? std::string()
                                                    : JobTitle({io->Params().FileName});
    // A job that takes long shows its pages and rows, and can be cancelled.
    auto* qtPrinter = dynamic_cast<TQtPrinter*>(&printer);
    TJobProgress progress(this, JobPages, fLanguage);
    struct TUnhook {
      TfiePrnForm2& Form;
      TQtPrinter* Printer;
      std::function<void(const std::string&)> Written, Queued;
      ~TUnhook() {
        Form.fJobProgress = nullptr;
        if (!Printer) return;
        Printer->OnPageRows = nullptr;
        Printer->OnFileWritten = std::move(Written);
        Printer->OnJobQueued = std::move(Queued);
      }
    } unhook{*this, qtPrinter, nullptr, nullptr};
    fJobProgress = &progress;
    if (qtPrinter) {
      qtPrinter->OnPageRows = [&](std::int64_t rows, std::int64_t total) {
        progress.Rows(qtPrinter->PageNumber(), rows, total);
      };
      // What the printer then says of the job (where it went, a stopped
      // queue) is said once the job is drawn: the progress window goes
      // first.
      unhook.Written = qtPrinter->OnFileWritten;
      unhook.Queued = qtPrinter->OnJobQueued;
      qtPrinter->OnFileWritten = [&](const std::string& path) {
        progress.Close();
        if (unhook.Written) unhook.Written(path);
      };
      qtPrinter->OnJobQueued = [&](const std::string& id) {
        progress.Close();
        if (unhook.Queued) unhook.Queued(id);
      };
    }
    if (OnPrint) return OnPrint(printer, v);
    PrintDocument(printer, [&] {
      io->PrintImage(nullptr, v.MarginLeft, v.MarginTop, v.MarginRight, v.MarginBottom,
                     v.VerticalPos, v.HorizontalPos, v.Size, v.SpecWidth, v.SpecHeight, v.Gamma);
    });
    return;
  }
  // Drawn at the view's size in device pixels, so that it stays sharp on
  // high-density screens.
  const double ratio = ImageView1Widget->devicePixelRatioF();
  TImageView& view = ImageView1();
  PageSource().PreviewPrintImage(*view.Bitmap(), static_cast<std::int32_t>(std::lround(view.Width() * ratio)),
                        static_cast<std::int32_t>(std::lround(view.Height() * ratio)), nullptr,
                        v.MarginLeft, v.MarginTop, v.MarginRight, v.MarginBottom, v.VerticalPos,
                        v.HorizontalPos, v.Size, v.SpecWidth, v.SpecHeight, v.Gamma);
  view.Update();
  view.Fit();
  UpdatePreviewNotes(v);
}

void TfiePrnForm2::SetLoadingNote(const std::string& note) {
  LoadingLabel->setText(Q(note));
  LoadingLabel->setVisible(!note.empty());
}

void TfiePrnForm2::JobPageLoading(int page) {
  if (fJobProgress) fJobProgress->Loading(page);
}

void TfiePrnForm2::JobPageWaiting(int page) {
  if (fJobProgress) fJobProgress->Rows(page, 0, 0);
}

void TfiePrnForm2::UpdatePreviewNotes(const TPrintValues& v) {
  TImageIO& source = PageSource();
  TIEBitmap* image = source.IEBitmap();
  if (image == nullptr) return;
  const TInchRect printed =
      source.PrintedBox(nullptr, v.MarginLeft, v.MarginTop, v.MarginRight, v.MarginBottom,
                     v.VerticalPos, v.HorizontalPos, v.Size, v.SpecWidth, v.SpecHeight);
  std::string notes;
  if (PrintedBoxIsCut(printed, Printer())) notes = DialogNote(dnCut, fLanguage);
  if (PrintsAtLowResolution(printed, source.PictureWidth(), source.PictureHeight())) {
    // Appended piece by piece: g++ 12 at -O3 warns of a joined temporary.
    if (!notes.empty()) notes += '\n';
    notes += DialogNote(dnLowResolution, fLanguage);
  }
  CutNoteLabel->setText(Q(notes));
  CutNoteLabel->setVisible(!notes.empty());
  const std::string size = PrintedSizeText(printed, source.PictureWidth(), source.PictureHeight(),
                                           fDialogsMeasureUnit, fLanguage, DecimalSeparator());
  SizeLabel->setText(Q(size));
  SizeLabel->setVisible(!size.empty());
  std::string tip = size;
  const std::string note = PageNote ? PageNote(fPage) : PreviewNote;
  if (!note.empty()) tip = note + (tip.empty() ? "" : "\n") + tip;
  ImageView1Widget->setToolTip(Q(tip));
}

void TfiePrnForm2::ComboBox1Change() {
  SetSizeFieldsShown(ComboBox1->currentIndex() == iesSPECIFIEDSIZE);
  printpreview(ComboBox1);
}

void TfiePrnForm2::ComboBox2Change() {
  const TIEDialogsMeasureUnit old = fDialogsMeasureUnit;
  fDialogsMeasureUnit = SelectableUnit(ComboBox2->currentIndex());
  if (fDialogsMeasureUnit == old) return;
  // Each new text refreshes the preview, the new unit already in force.
  for (int i = kEditTop; i <= kEditHeight; ++i)
    Edits[i]->setText(Q(ConvertLengthText(Edits[i]->text().toStdString(), old, DecimalSeparator())));
  UpdateUnitCaptions();
}

void TfiePrnForm2::StepEdit(QLineEdit* edit, bool up) {
  const double step = edit == Edit7 ? 0.1 : 0.01;
  edit->setText(Q(StepEditText(edit->text().toStdString(), up, step, DecimalSeparator())));
}

void TfiePrnForm2::UpDownClick(int index, bool up) {
  StepEdit(Edits[index], up);
  if (index == kEditWidth || index == kEditHeight) KeepShapeFrom(index);
}

TDialogImage TfiePrnForm2::PictureFacts() const {
  // A stand-in of the picture tells the whole picture's size.
  const TIOParamsVals& p = io->Params();
  return TDialogImage{io->PictureWidth(), io->PictureHeight(), p.ExactDpiX(p.DpiX()), p.ExactDpiY(p.DpiY())};
}

void TfiePrnForm2::KeepShapeFrom(int index) {
  if (!KeepShapeBox->isChecked() || fKeepingShape || activating) return;
  const bool widthTyped = index == kEditWidth;
  const std::string other =
      OtherSideText(Edits[index]->text().toStdString(), widthTyped, PictureFacts(), DecimalSeparator());
  if (other.empty()) return;
  TFlagScope keeping(fKeepingShape);
  // Its change refreshes the preview, as a typed one does.
  Edits[widthTyped ? kEditHeight : kEditWidth]->setText(Q(other));
}

void TfiePrnForm2::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  PlacePreview();
  fResized.start();
}

void TfiePrnForm2::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::FontChange) FitFields();
}

namespace {

// The preview box's size in a dialog of w x h: its right and bottom edges
// as the form keeps them at its smallest.
QSize PreviewBoxSize(int w, int h) { return QSize(std::max(kFormWidth, w) - 349, std::max(kFormHeight, h) - 9); }

// The view inside the box, under its title.
QSize ViewInBox(QSize box) { return QSize(box.width() - 4, box.height() - 17); }

}  // namespace

QSize PreviewViewSize(QSize dialog) {
  return ViewInBox(dialog.isValid() ? PreviewBoxSize(dialog.width(), dialog.height()) : PreviewBoxSize(0, 0));
}

void TfiePrnForm2::PlacePreview() {
  if (GroupBox5 == nullptr) return;
  Image1->setGeometry(rect());
  const QSize box = PreviewBoxSize(width(), height());
  GroupBox5->setGeometry(346, 8, box.width(), box.height());
  const int viewW = ViewInBox(box).width(), viewH = ViewInBox(box).height();
  ImageView1Widget->setGeometry(2, 15, viewW, viewH);
  QueueLabel->setGeometry(6, 19, viewW - 8, 18);
  LoadingLabel->setGeometry(6, 41, viewW - 8, 18);
  SizeLabel->setGeometry(6, 15 + viewH - 22, viewW - 8, 18);
  // Paging above the size line, centred.
  const int pagingY = SizeLabel->y() - 24, middle = 2 + viewW / 2;
  PageLabel->setGeometry(middle - 40, pagingY + 1, 80, 20);
  PreviousPageButton->setGeometry(middle - 64, pagingY, 22, 22);
  NextPageButton->setGeometry(middle + 42, pagingY, 22, 22);
  CutNoteLabel->setGeometry(6, (PageCount > 1 ? pagingY : SizeLabel->y()) - 46, viewW - 8, 44);
}

void TfiePrnForm2::FitFields() {
  if (Edit1 == nullptr) return;
  // The text, the field's inner margins and its frame.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Edit1);
  const int need = Edit1->fontMetrics().horizontalAdvance(kWidestNumber) + 2 * frame + 6;
  const auto place = [](QLineEdit* edit, TUpDown* upDown, int x, int w) {
    edit->setGeometry(x, edit->y(), w, edit->height());
    upDown->move(x + w, upDown->y());
  };
  // Margins: the top and bottom fields stay centred on their place; the
  // left one grows into the box's edge, the right one towards it.
  const int w = std::max(41, need);
  const int grow = w - 41;
  const int centred = static_cast<int>(std::lround(94.5 - (w + 16) / 2.0));
  place(Edit1, UpDown1, centred, w);
  place(Edit4, UpDown4, centred, w);
  place(Edit2, UpDown2, 10 - std::min(6, grow), w);
  place(Edit3, UpDown3, 179 + std::min(8, grow) - 16 - w, w);
  // Width and height: the unit follows the field.
  const int sizeW = std::max(39, need);
  const int sizeX = 71 - std::clamp(sizeW - 39, 0, 7);
  place(Edit5, UpDown5, sizeX, sizeW);
  place(Edit6, UpDown6, sizeX, sizeW);
  Label7->move(sizeX + sizeW + 18, Label7->y());
  Label8->move(sizeX + sizeW + 18, Label8->y());
  // Gamma.
  const int gammaW = std::max(32, need);
  place(Edit7, UpDown7, 68 - std::clamp(gammaW - 32, 0, 16), gammaW);
  // Units: the label and the drop-down side by side where both show whole,
  // else the drop-down under the label.
  const int comboW = std::max(76, ComboBox2->sizeHint().width());
  const int labelW = Label10->sizeHint().width();
  const int right = GroupBox6->width() - 9;
  if (10 + labelW + 6 + comboW <= right) {
    Label10->move(10, 30);
    ComboBox2->setGeometry(std::min(std::max(52, 10 + labelW + 6), right - comboW), 26, comboW, 21);
  } else {
    Label10->move(10, 16);
    ComboBox2->setGeometry(10, 34, std::min(comboW, right - 10), 21);
  }
  for (QGroupBox* box : findChildren<QGroupBox*>())
    if (box->property("wholeTitle").isValid()) FitBoxTitle(box);
}

void TfiePrnForm2::Button1Click() {
  SaveParameters();
  printpreview(Button1);
}

void TfiePrnForm2::OkClicked() {
  // A print that failed leaves the dialog open: the user may choose another
  // printer or cancel, and nothing claims the page came out.
  if (Guard([this] { Button1Click(); })) accept();
}

void TfiePrnForm2::Button4Click() {
  FinishQueueListing();
  Printer().Setup();
  UpdateQueueLine();
  printpreview(Button4);
}

QWidget* TfiePrnForm2::ControlNamed(const std::string& name) {
  if (name == "fiePrnForm2") return this;
  return findChild<QWidget*>(Q(name));
}

void TfiePrnForm2::SetLanguage(TMsgLanguage l) {
  fLanguage = l;
  KeepShapeBox->setText(Q(DialogNote(dnKeepShape, l)));
  for (const TDialogCaption& c : BuildDialogCaptions(l, fDialogsMeasureUnit)) {
    QWidget* w = ControlNamed(c.Control);
    const QString text = Q(c.Text);
    if (w == this) {
      setWindowTitle(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      SetBoxTitle(box, text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      SetLabelText(label, text);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && c.Item >= 0) {
      combo->setItemText(c.Item, text);
    }
  }
  // The words' lengths differ from language to language.
  FitFields();
}

void TfiePrnForm2::UpdateUnitCaptions() {
  for (const TDialogCaption& c : UnitCaptions(fLanguage, fDialogsMeasureUnit)) {
    QWidget* w = ControlNamed(c.Control);
    if (auto* box = qobject_cast<QGroupBox*>(w)) SetBoxTitle(box, Q(c.Text));
    if (auto* label = qobject_cast<QLabel*>(w)) SetLabelText(label, Q(c.Text));
  }
}

void TfiePrnForm2::SetDialogFont(const TIEFont& font) {
  // The platform's dialog font has no namesake here.
  const QString family =
      font.Name == "MS Sans Serif" ? QStringLiteral("Sans Serif") : Q(font.Name);
  QFont f(family);
  if (font.Size > 0) f.setPointSize(font.Size);
  setFont(f);
}

bool ShowPrintPreviewDialog(TImageIO& io, const std::string& TaskName, bool PrintAnnotations,
                            const std::string& Caption, bool resetPrinter) {
  TfiePrnForm2 form(QApplication::activeWindow());
  if (resetPrinter) form.ResetPrinterWhileShown();
  form.io = &io;
  form.fDialogsMeasureUnit = io.DialogsMeasureUnit;
  form.SetLanguage(io.MsgLanguage);
  form.SetDialogFont(io.PreviewFont);
  form.fTaskName = TaskName;
  form.fPrintPreviewParams = &io.PrintPreviewParams();
  form.PrintAnnotations = PrintAnnotations;
  // Also when empty: the word SetLanguage put there gives way.
  form.setWindowTitle(Q(Caption));
  form.KeepShapeBox->setChecked(PrintDialogState().KeepShape);
  if (io.OnIOPreview) io.OnIOPreview(&io, &form);
  if (const QScreen* screen = form.screen()) {
    const QRect area = screen->availableGeometry();
    if (const QSize kept = PrintDialogState().Size; kept.isValid())
      form.resize(kept.boundedTo(area.size()).expandedTo(form.minimumSize()));
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
  }
  const bool accepted = form.exec() == QDialog::Accepted;
  PrintDialogState().Size = form.size();
  // A unit the user may choose is kept for the next time, chosen or not.
  if (IsSelectableUnit(form.fDialogsMeasureUnit)) io.DialogsMeasureUnit = form.fDialogsMeasureUnit;
  return accepted;
}

TIEDialogsMeasureUnit LocaleMeasureUnit() {
  return LocalePageSize().id() == QPageSize::Letter ? ieduSelectableDefInches : ieduSelectableDefCm;
}

void RegisterPrintPreviewDialog() {
  SetPrintPreviewDialogRunner(
      [](TImageIO& io, TIEDialogType, const TPrintDialogRequest& request) {
        return ShowPrintPreviewDialog(io, request.TaskName, request.PrintAnnotations,
                                      request.Caption, request.ResetPrinter);
      },
      true);
}

}  // namespace ie
