/*
 * Holds a set of samples and their patients, shows it in cards side by side, and starts the work
 * done on the whole set: narrowing, report, table, plot and labels. samples_ and patients_ run in
 * parallel, one patient record for each sample, and the cards and exports rely on that. Scroll
 * position and display mode are kept here for the cards, which read them when repainted. The
 * constructor prepares samples, font and patients before it makes the first cards. A narrowing
 * opens its result in another window of this class, which gets the same links and the search
 * bounds.
 */
#include "pages/results/WCDSamplesShow.h"

#include <QApplication>
#include <QDate>

#include <algorithm>
#include <filesystem>
#include <map>

#include "config/CommonFont.h"
#include "config/configuration.h"
#include "controls/matching.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "frame/messages.h"
#include "frame/scroll_rules.h"
#include "pages/labels/WCD_Labels.h"
#include "pages/shared/plural_text.h"
#include "pages/results/WCDPlot.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCD_TableExport.h"
#include "pages/results/report.h"
#include "pages/search/search_logic.h"
#include "pages/results/table_files.h"
#include "pages/shared/value_import.h"
#include "pages/results/ResultsReads.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

using namespace results_ids;

const ControlSpec kControls[] = {
    {kExit, Kind::DefButton, "Выйти", {4, 240, 50, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kCancel, Kind::Button, "Cancel", {4, 240, 50, 14}, kNoAnchor, kHidden},
    {kBySamples, Kind::Button, "Выборка по поиску2 образцов", {58, 240, 118, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kByAnalyses, Kind::Button, "Выборка по поиску2 анализов", {180, 240, 118, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kToFile, Kind::Button, "В файл", {302, 240, 50, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kToTable, Kind::Button, "В таблицу…", {356, 240, 54, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kPlot, Kind::Button, "График", {414, 240, 48, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kLabels, Kind::Button, "Этикетки…", {466, 240, 54, 14}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kScroll, Kind::VScroll, "", {524, 32, 10, 202}, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM},
    {kPlus, Kind::Button, "+", {523, 4, 12, 12}, ANCHOR_RIGHT | ANCHOR_TOP},
    {kMode, Kind::Check3, "", {524, 18, 10, 10}, ANCHOR_RIGHT | ANCHOR_TOP},
    {kTestWidth, Kind::Button, "TestWidth", {356, 240, 40, 14}, kNoAnchor, kHidden},
};
const WindowTemplate kTemplate{141, "Образцы/Анализы", 538, 258, kControls};

const Event<WCDSamplesShow> kEvents[] = {
    {kExit, On::Clicked, &WCDSamplesShow::OnExit},
    {kPlus, On::Clicked, &WCDSamplesShow::OnAddCard},
    {kScroll, On::Scrolled, &WCDSamplesShow::OnScroll},
    {kMode, On::Clicked, &WCDSamplesShow::OnDisplayMode},
    {kBySamples, On::Clicked, &WCDSamplesShow::OnNarrowBySamples},
    {kByAnalyses, On::Clicked, &WCDSamplesShow::OnNarrowByAnalyses},
    {kToFile, On::Clicked, &WCDSamplesShow::OnWriteReport},
    {kToTable, On::Clicked, &WCDSamplesShow::OnWriteTable},
    {kPlot, On::Clicked, &WCDSamplesShow::OnPlot},
    {kLabels, On::Clicked, &WCDSamplesShow::OnLabels},
};

}  // namespace

// valued_ is computed from the member, since the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so samples_ has to be declared before
// valued_.
WCDSamplesShow::WCDSamplesShow(QWidget* owner, std::vector<SampleRecord> samples, const ResultsLinks& links)
    : ModelessWindow(owner, kTemplate), samples_(std::move(samples)), valued_(LastValuedResults(samples_)), links_(links) {
  ui.Connect<WCDSamplesShow>(this, kEvents);
  ui.SetScrollRange(kScroll, 0, kScrollPositions - 1);
  ui.SetCheckState(kMode, displayMode_);

  // The cards' font, resolved once for all their paints.
  FontRecord record = links_.commonFont ? *links_.commonFont : FontRecord{};
  // Set before the cards are made, because each measures its line height from this font in its
  // constructor. If the record resolves to no font, the application's own is used.
  if (auto font = ResolveCommonFont(record)) cardFont_ = *font;
  else cardFont_ = QApplication::font();

  // Each patient read once, over one connection. Names and birth dates are
  // kept only for users who may see them.
  std::vector<uint64_t> ids;
  for (const SampleRecord& s : samples_) ids.push_back(s.PATID);
  std::map<uint64_t, PatientRecord> read;
  // The constructor runs on after a cancel, so the rest must work with patients that were not
  // read.
  if (ReadPatients(this, ids, read) == ReadOutcome::kCancelled) CancelOpening();
  const bool names = May(Login().currentUser.ROLE, Right::SeePersonalData);
  patients_.reserve(samples_.size());
  for (const SampleRecord& s : samples_) {
    auto it = read.find(s.PATID);
    // A patient that was not read gets an empty record instead of being skipped; otherwise the
    // later entries would no longer match their samples. The names are cleared in this copy,
    // before it is stored.
    PatientRecord p = it == read.end() ? PatientRecord{} : it->second;
    if (!names) p.LNAME.clear(), p.FNAME.clear(), p.MNAME.clear(), p.BDATE = {};
    patients_.push_back(std::move(p));
  }

  for (int i = 0; i < 2; ++i) cards_.push_back(new WCDSample(this, this));
  ui.CaptureAnchors();
  setWindowTitle(QStringLiteral("Образцы/Анализы (%1)").arg(samples_.size()));
  LayoutCards();
}

QRect WCDSamplesShow::CardArea() const {
  // Measured from the buttons' present places, so the cards' area follows them when the window is
  // resized.
  const QRect plus = ui.Control(kPlus)->geometry(), exit = ui.Control(kExit)->geometry();
  return QRect(0, 0, plus.x() - 2, exit.y() - 2);
}

void WCDSamplesShow::LayoutCards() {
  const QRect area = CardArea();
  const int n = std::max<int>(1, static_cast<int>(cards_.size()));
  // Each card gets an equal share less a gap of 2 pixels: an area 802 wide with two cards gives a
  // width of 398, placed at 0 and 400. The lower limit of 1 for n prevents a division by zero when
  // there are no cards.
  const int w = (area.width() - 2) / n - 2;
  for (size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setGeometry(static_cast<int>(i) * (w + 2), area.y(), w, area.height());
    // Qt does not show a child that is added to a window already visible, so a card made by the
    // plus button needs this call.
    cards_[i]->show();
  }
  ui.Enable(kPlus, cards_.size() < kMaxCards);
}

void WCDSamplesShow::OnSize() {
  // The layout is measured from the buttons, so a resize that comes before they are laid out is
  // passed over.
  if (ui.laidOut()) LayoutCards();
}

void WCDSamplesShow::Repaint() {
  for (WCDSample* c : cards_) c->update();
}

// Takes the card out of the list and widens the others, but does not delete it: the card does that
// itself once this returns true. False means the card was not in the list and nothing has changed.
bool WCDSamplesShow::RemoveCard(WCDSample* card) {
  auto it = std::find(cards_.begin(), cards_.end(), card);
  if (it == cards_.end()) return false;
  cards_.erase(it);
  LayoutCards();
  return true;
}

void WCDSamplesShow::OnAddCard() {
  if (cards_.size() >= kMaxCards) return;
  cards_.push_back(new WCDSample(this, this));
  LayoutCards();
}

void WCDSamplesShow::OnScroll(ScrollAction action, int position) {
  // The position kept here is the one the cards use; the scroll bar is then set to it. The range
  // matches the limit at which a card stops drawing rows.
  scrollPosition_ = NextScrollPosition(scrollPosition_, action, position, 0, kScrollPositions - 1);
  ui.SetScrollPos(kScroll, scrollPosition_);
  Repaint();
}

void WCDSamplesShow::OnDisplayMode() {
  displayMode_ = ui.CheckState(kMode);
  // A repaint is enough: the mode is part of the key of the cards' texts, so they are made anew.
  Repaint();
}

// An empty result ends in a message and no window. Otherwise the new window has this one as its
// owner and gets its bounds before it opens.
void WCDSamplesShow::OpenNarrowed(std::vector<SampleRecord> kept, const SearchBounds& bounds) {
  if (kept.empty()) {
    MessageBox(this, QStringLiteral("Не найдено образцов, соответствующих маске"));
    return;
  }
  auto* w = new WCDSamplesShow(this, std::move(kept), links_);
  w->SetSearchBounds(bounds);
  w->Open();
}

void WCDSamplesShow::ShowInFirstCard(int sampleIndex, int analysisIndex) {
  if (cards_.empty()) return;
  // The plot that asked stays in front: the card changes behind it.
  cards_.front()->Show(sampleIndex, analysisIndex);
}

void WCDSamplesShow::OnNarrowBySamples() {
  if (samples_.empty()) return;
  const std::optional<SampleNarrowing> by = links_.samples2();
  if (!by) return;
  std::vector<uint64_t> patientIds;
  // Anything but a complete read stops the narrowing, since a sample whose patient is unknown
  // could be dropped wrongly. The ids come in the order of samples_, as the loop below pairs them
  // by index.
  if (ReadSamplePatientIds(this, samples_, patientIds) != ReadOutcome::kDone) return;
  std::vector<SampleRecord> kept;
  for (size_t i = 0; i < samples_.size(); ++i) {
    const bool listed = std::find(by->patientIds.begin(), by->patientIds.end(), patientIds[i]) != by->patientIds.end();
    // Both conditions must hold: a listed patient's sample that fails the sample criteria is left
    // out, and so is a matching sample of a patient not listed.
    if (listed && SampleMatches(by->samples, samples_[i])) kept.push_back(samples_[i]);
  }
  OpenNarrowed(std::move(kept), bounds_);
}

void WCDSamplesShow::OnNarrowByAnalyses() {
  const std::optional<AnalysisNarrowing> by = links_.analyses2();
  if (!by) return;
  std::vector<SampleRecord> kept = KeepMatchingAnalyses(samples_, by->criteria);
  // With nothing kept the reload is skipped and OpenNarrowed tells the user. A cancelled reload
  // opens no window, while one that only failed goes on with what is kept.
  if (!kept.empty() && by->allAnalyses && ReloadAnalyses(this, kept) == ReadOutcome::kCancelled) return;
  OpenNarrowed(std::move(kept), NarrowedBounds(bounds_, by->criteria));
}

void WCDSamplesShow::OnWriteReport() {
  const QString chosen = SaveFileName(this, QStringLiteral("Отчет"), TextFiles());
  if (chosen.isEmpty()) return;
  const std::string path = chosen.toStdString();
  // The file first: a report that cannot be written makes no folders.
  if (!WriteReportFile(path, "")) {
    MessageBox(this, QString::fromUtf8(msg::kCannotOpenFile));
    return;
  }
  // Cancelled, in its reads or while it writes, a report leaves no file and
  // no export folder of its own (one that was there before stays).
  const std::string folder = ReportExportBase(path);
  std::error_code absent;
  // Asked before the first sample is written, while a folder found here can only be an older one.
  // The error_code forms keep a file system error from being thrown.
  const bool folderWasThere = std::filesystem::exists(folder, absent);
  auto dropReport = [&] {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!folderWasThere) std::filesystem::remove_all(folder, ignored);
  };
  // Each failed read has been told already; the report says how many
  // samples it left without their patient's lines.
  std::vector<uint64_t> patientIds;
  std::map<uint64_t, PatientRecord> patients;
  // The patients are read by the ids of the first read, so the order matters. Only a cancel ends
  // the report; after a failed read it goes on, and the samples concerned are counted below.
  if (ReadSamplePatientIds(this, samples_, patientIds) == ReadOutcome::kCancelled ||
      ReadPatients(this, patientIds, patients) == ReadOutcome::kCancelled)
    return dropReport();

  ReportContext ctx;
  ctx.config = &AppConfig();
  ctx.dataFolder = AppConfig().dataFolder;
  ctx.role = Login().currentUser.ROLE;
  const QDate today = QDate::currentDate();
  // The whole report is gathered in this string and written in one go after the loop; until then
  // the file on disk is the empty one made above.
  std::string text = ReportHeader(today.day(), today.month(), today.year(), static_cast<int>(samples_.size()));
  CopyTally tally;
  int withoutPatient = 0;
  // A folder for every sample and analysis, their documents copied: long
  // for a big window.
  Progress progress(this, QStringLiteral("Запись отчета…"), static_cast<int64_t>(samples_.size()));
  for (size_t i = 0; i < samples_.size(); ++i) {
    if (!progress.Step(static_cast<int64_t>(i))) return dropReport();
    auto it = patients.find(patientIds[i]);
    // A null pointer tells WriteSampleReport that there is no patient data; the sample is still
    // written.
    const PatientRecord* p = it == patients.end() ? nullptr : &it->second;
    if (!p) ++withoutPatient;
    WriteSampleReport(ctx, path, samples_[i], patientIds[i], p, text, tally);
    text += ReportSeparator();
  }
  if (!WriteReportFile(path, text)) {
    MessageBox(this, QString::fromUtf8(msg::kCannotOpenFile));
    return;
  }
  Notice(this, QStringLiteral("Отчет записан: %1").arg(chosen));
  if (withoutPatient > 0)
    MessageBox(this, QStringLiteral("Отчет записан, но данные пациента не удалось прочитать для %1.")
                         .arg(QString::fromStdString(PluralText(withoutPatient, "образца", "образцов", "образцов"))));
  // The total is the sum of both counts: 2 failed and 8 copied are told as 2 of 10.
  if (tally.failed > 0)
    MessageBox(this, QStringLiteral("Отчет записан, но скопировать не удалось %1 (из %2).")
                         .arg(QString::fromStdString(PluralText(tally.failed, "документ", "документа", "документов")))
                         .arg(tally.failed + tally.copied));
}

void WCDSamplesShow::OnLabels() {
  std::vector<LabelSubject> subjects;
  subjects.reserve(samples_.size());
  // The subjects point into both vectors, so neither may be resized while the labels use them.
  for (size_t i = 0; i < samples_.size(); ++i) subjects.push_back({&samples_[i], &patients_[i]});
  ShowLabels(this, std::move(subjects));
}

void WCDSamplesShow::PlacesMoved(const MovePlan& plan) {
  // No sample moved means no text to renew. Otherwise all cards are told, since their texts are
  // kept by index and would not show that a sample has changed in place.
  if (ApplyMove(plan, samples_) == 0) return;
  for (WCDSample* c : cards_) c->TextsChanged();
}

void WCDSamplesShow::OnWriteTable() {
  const ExportFields fields = ExportFieldsFor(Login().currentUser.ROLE);
  WCD_TableExport dialog(this, samples_, fields);
  if (RunModal(dialog) != QDialog::Accepted) return;
  TableExportJob job;
  // The job only points at the window's data, which must stay unchanged until ExportTables
  // returns.
  job.samples = &samples_;
  job.patients = &patients_;
  job.config = &AppConfig();
  job.fields = fields;
  job.tempFolder = TempFolder();
  // Progress is counted in table rows, not samples, to match what the export reports. The answer
  // of Step goes back to ExportTables, which is how a cancel reaches it.
  Progress progress(this, QStringLiteral("Запись таблицы…"), TableRowCount(job));
  const TableExportOutcome done = ExportTables(job, dialog.format(), dialog.path(),
                                               [&](int64_t rows, int64_t) { return progress.Step(rows); });
  if (done.status == TableExportOutcome::kFailed) {
    MessageBox(this, QStringLiteral("Не удается записать файл\n%1").arg(QString::fromStdString(done.failedFile)));
    return;
  }
  // A status that is neither failed nor written ends without a message.
  if (done.status == TableExportOutcome::kWritten) Notice(this, QString::fromStdString(TableWrittenNote(done.files)));
  if (done.status == TableExportOutcome::kWritten && done.cutTexts > 0)
    MessageBox(this, QStringLiteral("Таблица записана, но обрезано до 32767 знаков (больше ячейка XLSX не вмещает): "
                                    "%1. Файлы CSV хранят тексты целиком.")
                         .arg(QString::fromStdString(PluralText(done.cutTexts, "текст", "текста", "текстов"))));
}

void WCDSamplesShow::OnPlot() {
  if (samples_.empty()) return;
  (new WCDPlot(this))->Open();
}

void WCDSamplesShow::OnExit() { close(); }

}  // namespace kovra
