// The print preview dialog: margins, position on the page, size mode,
// gamma and unit, a live picture of the printed page, the printer setup, and
// OK that prints. What its handlers decide lives in the core's dialog model;
// this window mirrors it into its controls.
#pragma once

#include <QDialog>
#include <QSize>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "print/dialog_captions.h"
#include "print/msg_language.h"
#include "print/print_dialog_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ie {

class TImageIO;
class TJobProgress;
class TImageView;
class TImageViewWidget;
class TIOPrintPreviewParams;
class TPrinter;
class TQueueWatch;
struct TQueueFacts;
struct TQueueState;
class TUpDown;
struct TIEFont;

class TfiePrnForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TfiePrnForm2(QWidget* parent = nullptr);
  ~TfiePrnForm2() override;

  // --- Controls, named as stored with the form.
  QLabel* Image1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  QGroupBox* GroupBox6 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
            *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr;
  TUpDown *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown3 = nullptr, *UpDown4 = nullptr,
          *UpDown5 = nullptr, *UpDown6 = nullptr, *UpDown7 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
         *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
         *Label9 = nullptr, *Label10 = nullptr;
  // SpeedButton1 to SpeedButton9, row by row.
  std::array<QToolButton*, 9> SpeedButtons{};
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  TImageViewWidget* ImageView1Widget = nullptr;
  // Over the preview's foot: shown when the printer will cut the picture,
  // or when it prints at a low resolution.
  QLabel* CutNoteLabel = nullptr;
  // Under the preview: the printed size and the resolution.
  QLabel* SizeLabel = nullptr;
  // Under the queue line, while pictures of the job still load.
  QLabel* LoadingLabel = nullptr;
  // Shows `note` there; empty: hides it.
  void SetLoadingNote(const std::string& note);
  // In the size box, with the specified size: typing one side sets the other.
  QCheckBox* KeepShapeBox = nullptr;
  // Over the preview's head: the queue, its paper, the copies and its state.
  QLabel* QueueLabel = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button4 = nullptr;
  // Edit1 to Edit7 and UpDown1 to UpDown7, in order.
  std::array<QLineEdit*, 7> Edits{};
  std::array<TUpDown*, 7> UpDowns{};

  TImageView& ImageView1() { return *fImageView1; }

  // --- Fields.
  TImageIO* io = nullptr;
  TIEDialogsMeasureUnit fDialogsMeasureUnit = ieduInches;
  TMsgLanguage fLanguage = msSystem;
  std::string fTaskName;
  TIOPrintPreviewParams* fPrintPreviewParams = nullptr;
  bool PrintAnnotations = false;
  bool activating = false;
  // What OK prints, when set (the program given several files prints them
  // all in one job); unset, OK prints io's image.
  std::function<void(TPrinter& printer, const TPrintValues& v)> OnPrint;
  // A first line for the preview's tooltip, saying which picture it shows.
  std::string PreviewNote;
  // A job of several pages: the preview pages through them, each shown as
  // it will print. PagePicture gives the IO object holding page `page`'s
  // picture (page 1: io) and PageNote the tooltip's first line for it.
  int PageCount = 1;
  std::function<TImageIO&(int page)> PagePicture;
  std::function<std::string(int page)> PageNote;
  // Under the preview, with several pages: previous, "2 of 6", next.
  QToolButton* PreviousPageButton = nullptr;
  QToolButton* NextPageButton = nullptr;
  QLabel* PageLabel = nullptr;
  int PageShown() const { return fPage; }
  void ShowPage(int page);
  // The pages OK prints, for the job's progress window.
  int JobPages = 1;
  // Page `page`'s picture loads during the job (OnPrint tells it): the
  // progress window shows and answers meanwhile.
  void JobPageLoading(int page);
  // The job waits for page `page`'s picture, loading elsewhere: the
  // progress window shows and answers as for rows; EAbort once cancelled.
  void JobPageWaiting(int page);

  // --- Handlers and methods.
  void SetLanguage(TMsgLanguage l);
  void SetDialogFont(const TIEFont& font);
  void LoadParameters();
  void SaveParameters();
  void FormCreate();
  void FormActivate();
  // Prints when Sender is Button1, otherwise refreshes the preview.
  void printpreview(QObject* Sender);
  void ComboBox1Change();
  void ComboBox2Change();
  // UpDown1Click to UpDown7Click: index 0 to 6.
  void UpDownClick(int index, bool up);
  void Button1Click();
  void Button4Click();
  double MeasureFactor() const;
  void UpdateUnitCaptions();
  void StepEdit(QLineEdit* edit, bool up);

  // The controls' values as the dialog model sees them, and back.
  TPrnFormControls Controls() const;
  void ShowControls(const TPrnFormControls& c);

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The running job's progress window, while OK prints.
  TJobProgress* fJobProgress = nullptr;
  void Build();
  void Wire();
  // FormActivate, once per showing.
  void Activated();
  // Runs a handler; its error goes to the error box and the dialog stays.
  template <typename F>
  bool Guard(F&& handler);
  void OkClicked();
  void SetSizeFieldsShown(bool shown);
  // The preview takes the room the dialog has beyond its smallest size.
  void PlacePreview();
  // The number fields as wide as their longest usual value needs.
  void FitFields();
  // With the shape kept: the other side follows the side `index` (Edit5 or
  // Edit6, 4 or 5) the user changed.
  void KeepShapeFrom(int index);
  TDialogImage PictureFacts() const;
  QWidget* ControlNamed(const std::string& name);
  // The preview's tooltip (the printed size) and the note on a cut picture.
  void UpdatePreviewNotes(const TPrintValues& v);
  // The queue line, from the printer (asks the scheduler, with its bound).
  void UpdateQueueLine();
  void ShowQueueLine(const TQueueState& state, int copies);
  // The printer's reset, asked in the background as the dialog shows; OK
  // and Printer Setup wait for it.
  std::unique_ptr<TQueueWatch> fQueueWatch;
  void FinishQueueListing();

 public:
  // Resets the printer as the dialog shows: a Qt printer's queues are
  // listed in the background and the queue line fills in when they arrive.
  void ResetPrinterWhileShown();

 private:

  std::unique_ptr<TImageView> fImageView1;
  // FormActivate runs when the dialog is first activated after it is shown;
  // returning from its own setup dialog or error box is not a new activation.
  bool fActivatedSinceShow = false;
  bool fKeepingShape = false;  // one side is being set from the other
  int fPage = 1;
  // The picture of the page shown (io for the first).
  TImageIO* fPageSource = nullptr;
  TImageIO& PageSource() const { return fPageSource != nullptr ? *fPageSource : *io; }
  void UpdatePaging();
  // A resize redraws the page once it rests.
  QTimer fResized;
  bool fInActivate = false;
};

// Shows the print preview dialog for an IO object, modally; true when the
// image was printed with OK.
// `resetPrinter`: the printer is reset as the dialog shows.
bool ShowPrintPreviewDialog(TImageIO& io, const std::string& TaskName, bool PrintAnnotations,
                            const std::string& Caption, bool resetPrinter = false);

// What the dialogs share beyond the settings record, and the program keeps
// between runs: the dialog's size (invalid: its smallest) and whether the
// specified size keeps the picture's shape.
struct TPrintDialogState {
  QSize Size;
  bool KeepShape = false;
};
TPrintDialogState& PrintDialogState();

// The page preview's size in a dialog of `dialog` (invalid or smaller: the
// smallest dialog), in pixels of the screen.
QSize PreviewViewSize(QSize dialog);

// Makes the IO objects' DoPrintPreviewDialog show this dialog.
void RegisterPrintPreviewDialog();

// The unit a first print dialog offers, the user free to switch: inches
// where the locale's paper is Letter, centimetres where it is A4.
TIEDialogsMeasureUnit LocaleMeasureUnit();

}  // namespace ie
