/*
 * Runs the modal label dialog: the typed layout becomes LabelSettings, the subjects become
 * LabelContent, and both go to a preview, a printer or a PDF file. FieldTexts gathers the
 * controls; ShowSummary checks them quietly after each edit, while ReadSettings makes the same
 * check and reports a problem in a message box. loaded_ holds the settings last kept and fills in
 * for unreadable fields of the medium not chosen. Each output starts with ReadSettings and ends
 * with Remember, which is skipped when the user cancels.
 */
#include "pages/labels/WCD_Labels.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <map>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "pages/labels/LabelPages.h"
#include "pages/results/ResultsReads.h"

namespace kovra {
namespace {

using D = WCD_Labels;

// The two radio buttons form one group that starts at kSheet, so RadioIndex(kSheet) gives 0 for a
// sheet and 1 for a roll; their order here matters. kNames starts hidden and the constructor
// decides whether to show it.
const ControlSpec kControls[] = {
    {-1, Kind::Group, "Раскладка", {7, 4, 246, 118}},
    {D::kSheet, Kind::Radio, "Лист этикеток", {14, 16, 110, 10}, kNoAnchor, kGroupStart},
    {D::kRoll, Kind::Radio, "Рулон, по одной этикетке", {134, 16, 112, 10}},
    {-1, Kind::Label, "Ширина листа, мм:", {14, 33, 70, 9}},
    {D::kSheetWidth, Kind::Edit, "", {86, 31, 34, 12}},
    {-1, Kind::Label, "Высота, мм:", {14, 49, 70, 9}},
    {D::kSheetHeight, Kind::Edit, "", {86, 47, 34, 12}},
    {-1, Kind::Label, "Столбцов:", {14, 65, 70, 9}},
    {D::kColumns, Kind::Edit, "", {86, 63, 34, 12}},
    {-1, Kind::Label, "Строк:", {14, 81, 70, 9}},
    {D::kRows, Kind::Edit, "", {86, 79, 34, 12}},
    {-1, Kind::Label, "Поля, мм:", {14, 97, 70, 9}},
    {D::kMargin, Kind::Edit, "", {86, 95, 34, 12}},
    {-1, Kind::Label, "Ширина этикетки, мм:", {134, 33, 78, 9}},
    {D::kLabelWidth, Kind::Edit, "", {212, 31, 34, 12}},
    {-1, Kind::Label, "Высота, мм:", {134, 49, 78, 9}},
    {D::kLabelHeight, Kind::Edit, "", {212, 47, 34, 12}},
    {D::kNames, Kind::Check, "Фамилии пациентов на этикетках", {14, 128, 200, 10}, kNoAnchor, kHidden},
    {D::kSummary, Kind::Label, "", {14, 144, 240, 9}},
    {D::kPreview, Kind::Button, "Просмотр…", {7, 160, 58, 14}},
    {D::kPrint, Kind::DefButton, "Печать…", {69, 160, 58, 14}},
    {D::kPdf, Kind::Button, "В PDF…", {131, 160, 58, 14}},
    {D::kClose, Kind::Button, "Закрыть", {195, 160, 58, 14}},
};
const WindowTemplate kTemplate{152, "Этикетки", 260, 180, kControls};

const Event<D> kEvents[] = {
    {D::kSheet, On::Clicked, &D::OnMedium},
    {D::kRoll, On::Clicked, &D::OnMedium},
    {D::kSheetWidth, On::TextChanged, &D::OnFieldChanged},
    {D::kSheetHeight, On::TextChanged, &D::OnFieldChanged},
    {D::kColumns, On::TextChanged, &D::OnFieldChanged},
    {D::kRows, On::TextChanged, &D::OnFieldChanged},
    {D::kMargin, On::TextChanged, &D::OnFieldChanged},
    {D::kLabelWidth, On::TextChanged, &D::OnFieldChanged},
    {D::kLabelHeight, On::TextChanged, &D::OnFieldChanged},
    {D::kPreview, On::Clicked, &D::OnPreview},
    {D::kPrint, On::Clicked, &D::OnPrint},
    {D::kPdf, On::Clicked, &D::OnPdf},
    {D::kClose, On::Clicked, &D::reject},
};

struct TextField {
  int id;
  std::string LabelFieldTexts::*member;
};
// Pairs each edit control with its text member. The constructor walks the table to fill the
// controls and FieldTexts walks it to read them back, so a new field needs one row here, plus its
// control and its event.
constexpr TextField kFields[] = {
    {D::kSheetWidth, &LabelFieldTexts::sheetWidth}, {D::kSheetHeight, &LabelFieldTexts::sheetHeight},
    {D::kColumns, &LabelFieldTexts::columns},       {D::kRows, &LabelFieldTexts::rows},
    {D::kMargin, &LabelFieldTexts::margin},         {D::kLabelWidth, &LabelFieldTexts::labelWidth},
    {D::kLabelHeight, &LabelFieldTexts::labelHeight},
};
// The fields that OnMedium enables for one medium and disables for the other.
constexpr int kSheetFields[] = {D::kSheetWidth, D::kSheetHeight, D::kColumns, D::kRows, D::kMargin};
constexpr int kRollFields[] = {D::kLabelWidth, D::kLabelHeight};

}  // namespace

WCD_Labels::WCD_Labels(QWidget* parent, std::vector<LabelSubject> subjects)
    : Dialog(parent, kTemplate), subjects_(std::move(subjects)), loaded_(ReadLabelSettings(AppConfig().dataFolder)) {
  const LabelFieldTexts t = LabelTextsOf(loaded_);
  for (const TextField& f : kFields) ui.SetText(f.id, t.*f.member);
  ui.SetRadioIndex(kSheet, loaded_.medium == LabelMedium::kRoll ? 1 : 0);
  ui.Show(kNames, LabelNamesAllowed(Login().currentUser.ROLE));
  // Connected after the fields are filled, so that filling them does not run the handlers on a
  // half-filled dialog; OnMedium then sets the enabled fields and the summary once.
  ui.Connect<D>(this, kEvents);
  OnMedium();
}

LabelFieldTexts WCD_Labels::FieldTexts() const {
  LabelFieldTexts t;
  t.medium = ui.RadioIndex(kSheet) == 1 ? LabelMedium::kRoll : LabelMedium::kSheet;
  // The controls hold cp1251 while the layout code and its problem texts work in UTF-8, so the
  // text is converted here.
  for (const TextField& f : kFields) t.*f.member = Cp1251ToUtf8(ui.Text(f.id));
  return t;
}

void WCD_Labels::OnMedium() {
  const bool roll = ui.RadioIndex(kSheet) == 1;
  for (int id : kSheetFields) ui.Enable(id, !roll);
  for (int id : kRollFields) ui.Enable(id, roll);
  ShowSummary();
}

void WCD_Labels::OnFieldChanged() { ShowSummary(); }

// Shows either the label and page counts or the problem with the fields. With 25 labels on a 3 × 8
// sheet it reports 2 pages. The output buttons need both valid settings and at least one subject.
void WCD_Labels::ShowSummary() {
  std::string problem;
  const auto s = LabelSettingsFromTexts(FieldTexts(), loaded_, problem);
  const int n = static_cast<int>(subjects_.size());
  ui.SetCaption(kSummary, s ? QStringLiteral("Этикеток: %1, страниц: %2").arg(n).arg(PageCount(*s, n))
                            : QString::fromStdString(problem));
  for (int id : {kPreview, kPrint, kPdf}) ui.Enable(id, s.has_value() && n > 0);
}

std::optional<LabelSettings> WCD_Labels::ReadSettings() {
  std::string problem;
  auto s = LabelSettingsFromTexts(FieldTexts(), loaded_, problem);
  if (!s) MessageBox(this, QString::fromStdString(problem));
  return s;
}

std::vector<LabelContent> WCD_Labels::Labels() const {
  // LabelFor keeps names off for roles that may not see them, box or not.
  const bool names = ui.Checked(kNames);
  // The role is read at each call, and LabelFor checks it again, so a hidden or ticked box alone
  // cannot put a name on a label.
  const RoleFlags role = Login().currentUser.ROLE;
  std::vector<LabelContent> labels;
  labels.reserve(subjects_.size());
  // The sample pointer is dereferenced unchecked and must not be null; a null patient is allowed
  // and gives a label without a name.
  for (const LabelSubject& s : subjects_) labels.push_back(LabelFor(*s.sample, s.patient, AppConfig(), role, names));
  return labels;
}

// Unchanged settings cause no write. loaded_ is replaced before the file is written, so this
// dialog goes on with the new settings even when saving fails and the user is told.
void WCD_Labels::Remember(const LabelSettings& s) {
  if (s == loaded_) return;
  loaded_ = s;
  if (!WriteLabelSettings(AppConfig().dataFolder, s))
    MessageBox(this, QStringLiteral("Не удается сохранить настройки этикеток в файл\n%1")
                         .arg(QString::fromStdString(LabelSettingsPath(AppConfig().dataFolder))));
}

void WCD_Labels::OnPreview() {
  const auto s = ReadSettings();
  if (!s) return;
  const std::vector<LabelContent> labels = Labels();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(LabelPageLayout(*s));
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(QStringLiteral("Этикетки: просмотр"));
  // The preview may ask for painting more than once, so the labels are built once beforehand. The
  // lambda holds references to locals, which stay alive because RunModal returns only after the
  // preview closes.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [&](QPrinter* p) { PrintLabels(*p, *s, labels); });
  if (RunModal(preview) == QDialog::Accepted) Remember(*s);
}

void WCD_Labels::OnPrint() {
  const auto s = ReadSettings();
  if (!s) return;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the print dialog opens, so the dialog starts from the layout's own page size.
  printer.setPageLayout(LabelPageLayout(*s));
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Печать этикеток"));
  if (RunModal(dialog) != QDialog::Accepted) return;
  if (!PrintLabels(printer, *s, Labels())) {
    MessageBox(this, QStringLiteral("Не удается напечатать этикетки"));
    return;
  }
  Remember(*s);
}

void WCD_Labels::OnPdf() {
  const auto s = ReadSettings();
  if (!s) return;
  const QString path = SaveFileName(this, QStringLiteral("Этикетки в PDF"),
                                    {QStringLiteral("Файлы PDF (*.pdf);;Все файлы (*)"), QStringLiteral("pdf")},
                                    QStringLiteral("labels.pdf"));
  // An empty path means the file dialog was cancelled: nothing is written or remembered.
  if (path.isEmpty()) return;
  QString error;
  if (!WriteLabelsPdf(path, *s, Labels(), &error)) {
    MessageBox(this, QStringLiteral("Не удается записать файл\n%1\n%2").arg(path, error));
    return;
  }
  Remember(*s);
}

void ShowLabels(QWidget* parent, std::vector<LabelSubject> subjects) {
  WCD_Labels dialog(parent, std::move(subjects));
  RunModal(dialog);
}

void ShowSampleLabel(QWidget* parent, const SampleRecord& sample) {
  std::map<uint64_t, PatientRecord> read;
  // A role that may not see names skips the read altogether. Cancelling the read opens no dialog,
  // while other outcomes go on with whatever was read.
  if (LabelNamesAllowed(Login().currentUser.ROLE) &&
      ReadPatients(parent, {sample.PATID}, read) == ReadOutcome::kCancelled)
    return;
  const auto it = read.find(sample.PATID);
  // The subject points into `read` and at the caller's sample; both outlive the dialog because
  // ShowLabels returns only when it closes.
  ShowLabels(parent, {{&sample, it == read.end() ? nullptr : &it->second}});
}

}  // namespace kovra
