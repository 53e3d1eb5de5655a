/*
 * Stores the print dialog's choices under a "PrintDialog/" group in the user settings.
 * LoadPrintChoices passes each field's current value as the fallback, so a key that is missing
 * keeps what io already held. The loader also bounds each value: lengths to ±kLongest and gamma to
 * 0..100. SavePrintChoices writes the same keys back and then calls Save.
 */
#include "app/qt/print_choices.h"

#include "app/qt/prn_form2.h"
#include "app/qt/user_settings.h"
#include "io/imageio.h"
#include "print/print_preview_params.h"
#include "print/qt/qt_printer.h"

namespace ie {
namespace {

// Lengths as far as a sheet could ever ask, either way (negative margins
// are used as typed); a size of -1 means "none specified".
constexpr double kLongest = 10000;
constexpr double kMostGamma = 100;

// For example, Key("Gamma") gives "PrintDialog/Gamma"; Load and Save must use identical names.
QString Key(const char* name) { return QStringLiteral("PrintDialog/") + QLatin1String(name); }

// The program's printer, when it is the system's.
TQtPrinter* SystemPrinter() { return dynamic_cast<TQtPrinter*>(&Printer()); }

}  // namespace

void LoadPrintChoices(TImageIO& io) {
  const TUserSettings settings;
  TIOPrintPreviewParams& r = io.PrintPreviewParams();
  r.MarginTop = settings.Number(Key("MarginTop"), r.MarginTop, -kLongest, kLongest);
  r.MarginLeft = settings.Number(Key("MarginLeft"), r.MarginLeft, -kLongest, kLongest);
  r.MarginRight = settings.Number(Key("MarginRight"), r.MarginRight, -kLongest, kLongest);
  r.MarginBottom = settings.Number(Key("MarginBottom"), r.MarginBottom, -kLongest, kLongest);
  // The last argument bounds the stored number before it is cast to the enum.
  r.Position = static_cast<TIOPrintPreviewPosition>(settings.Choice(Key("Position"), r.Position, 9));
  r.Size = static_cast<TIOPrintPreviewSize>(settings.Choice(Key("SizeMode"), r.Size, 4));
  // The lower bound of -1 lets the stored "none specified" value through.
  r.Width = settings.Number(Key("Width"), r.Width, -1, kLongest);
  r.Height = settings.Number(Key("Height"), r.Height, -1, kLongest);
  r.Gamma = settings.Number(Key("Gamma"), r.Gamma, 0, kMostGamma);
  const QString unit = settings.Text(Key("Unit"));
  // The unit the user switched to, over the locale's.
  if (unit == QLatin1String("in")) io.DialogsMeasureUnit = ieduSelectableDefInches;
  if (unit == QLatin1String("cm")) io.DialogsMeasureUnit = ieduSelectableDefCm;
  TPrintDialogState& state = PrintDialogState();
  state.Size = settings.Size(Key("Size"), QSize(1, 1));
  state.KeepShape = settings.Flag(Key("KeepShape"), false);
  // The paper of an earlier run, unless one was chosen in this run.
  TQtPrinter* printer = SystemPrinter();
  // A paper chosen in this run wins over the stored one, and a printer that is not a TQtPrinter
  // gets nothing.
  if (printer == nullptr || printer->ChosenPaper()) return;
  TPaperChoice paper;
  paper.Key = settings.Text(Key("Paper")).toStdString();
  paper.Width = settings.Number(Key("PaperWidth"), 0, 0, kLongest * 72);
  paper.Height = settings.Number(Key("PaperHeight"), 0, 0, kLongest * 72);
  // A paper is restored only when all three parts are present: a key and two positive sizes.
  if (!paper.Key.empty() && paper.Width > 0 && paper.Height > 0) printer->ChoosePaper(paper);
}

void SavePrintChoices(TImageIO& io) {
  TUserSettings settings;
  const TIOPrintPreviewParams& r = io.PrintPreviewParams();
  settings.SetNumber(Key("MarginTop"), r.MarginTop);
  settings.SetNumber(Key("MarginLeft"), r.MarginLeft);
  settings.SetNumber(Key("MarginRight"), r.MarginRight);
  settings.SetNumber(Key("MarginBottom"), r.MarginBottom);
  settings.SetChoice(Key("Position"), r.Position);
  settings.SetChoice(Key("SizeMode"), r.Size);
  settings.SetNumber(Key("Width"), r.Width);
  settings.SetNumber(Key("Height"), r.Height);
  settings.SetNumber(Key("Gamma"), r.Gamma);
  // A unit that is not selectable writes nothing, so the previous "Unit" entry stays.
  if (IsSelectableUnit(io.DialogsMeasureUnit))
    settings.SetText(Key("Unit"), io.DialogsMeasureUnit == ieduSelectableDefCm ? QStringLiteral("cm") : QStringLiteral("in"));
  const TPrintDialogState& state = PrintDialogState();
  // An invalid size is not written, so the size from the last valid save remains.
  if (state.Size.isValid()) settings.SetSize(Key("Size"), state.Size);
  settings.SetFlag(Key("KeepShape"), state.KeepShape);
  if (const TQtPrinter* printer = SystemPrinter(); printer && printer->ChosenPaper()) {
    const TPaperChoice& paper = *printer->ChosenPaper();
    settings.SetText(Key("Paper"), QString::fromStdString(paper.Key));
    settings.SetNumber(Key("PaperWidth"), paper.Width);
    settings.SetNumber(Key("PaperHeight"), paper.Height);
  }
  settings.Save();
}

}  // namespace ie
