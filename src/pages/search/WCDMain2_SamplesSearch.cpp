/*
 * Narrows patients and samples by what is typed and opens the samples that meet both. The fields
 * themselves are the only store of the criteria, read afresh into a PatientFilter and a
 * SampleFilter whenever they are needed. Patient fields also drive the patient list: a change
 * rereads it, and picker_ keeps the picked patient and which fields this user sees. While busy_ is
 * up, the page's own writes do not reread the list. Search is the shared path of the ">>>" button
 * and of SearchBySamplePage, whereas Narrowing answers with a sample filter and the IDs in the
 * refreshed list.
 */
#include "pages/search/WCDMain2_SamplesSearch.h"

#include <QTreeWidget>

#include "config/configuration.h"
#include "controls/CWLocationTree.h"
#include "controls/WCEditInt.h"
#include "db/combined.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "frame/LongRead.h"
#include "frame/Seams.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"

namespace kovra {
namespace {

using namespace samples_search_ids;

// Besides the tree (1150) and the two buttons at the bottom (1018, 1019),
// the group around the tree (1200) grows with it and the group's "x" (1080)
// follows its corner: otherwise a larger page leaves the tree outside its
// group and the "x" in the middle of it.

constexpr DlgRect Label(int y) { return {12, y + 2, 50, 9}; }
// The left column has labels at x 12 and fields at 64, the right one 288 and 394. Labels sit 2
// lower than their field so that the texts line up: Label(34) is at y 36, Field(34) at 34.
constexpr DlgRect Field(int y, int w = 150) { return {64, y, w, 12}; }
constexpr DlgRect SLabel(int y) { return {288, y + 2, 104, 9}; }
constexpr DlgRect SField(int y, int w = 150) { return {394, y, w, 12}; }

// An ID of -1 is for texts the code does not address later. kSexNone starts the radio group, and
// its three buttons are read and set as an index from it.
const ControlSpec kControls[] = {
    {kPatientGroup, Kind::Group, "Ограничить просматриваемое множество пациентов", {4, 4, 272, 234}},
    {kPatients, Kind::ComboList, "", {12, 16, 254, 13}, kNoAnchor, kSorted},
    {kLNameLabel, Kind::Label, "Фамилия:", Label(34)},
    {kLName, Kind::Edit, "", Field(34)},
    {kStar1, Kind::Label, "*", {216, 36, 8, 9}},
    {kFNameLabel, Kind::Label, "Имя:", Label(50)},
    {kFName, Kind::Edit, "", Field(50)},
    {kStar2, Kind::Label, "*", {216, 52, 8, 9}},
    {kMNameLabel, Kind::Label, "Отчество:", Label(66)},
    {kMName, Kind::Edit, "", Field(66)},
    {kStar3, Kind::Label, "*", {216, 68, 8, 9}},
    {kBirthLabel, Kind::Label, "День Рожд.:", Label(84)},
    {kBirth, Kind::Custom, "", {64, 84, 120, 13}, kNoAnchor, kNone, &MakeIntervalField},
    {kDiagDateLabel, Kind::Label, "Д.Диагноза:", Label(100)},
    {kDiagDate, Kind::Custom, "", {64, 100, 120, 13}, kNoAnchor, kNone, &MakeIntervalField},
    {kDescrLabel, Kind::Label, "Опис.Диагн.:", Label(118)},
    {kDescr, Kind::Edit, "", Field(118)},
    {kCommentLabel, Kind::Label, "Коментарии:", Label(134)},
    {kComment, Kind::Edit, "", Field(134)},
    {kStatusLabel, Kind::Label, "Статус:", Label(152)},
    {kStatus, Kind::ComboList, "", {64, 152, 110, 13}},
    {kDiagLabel, Kind::Label, "Диагноз:", Label(170)},
    {kDiag, Kind::ComboList, "", {64, 170, 110, 13}},
    {kSexGroup, Kind::Group, "Пол", {190, 148, 76, 50}},
    {kSexNone, Kind::Radio, "---", {198, 159, 60, 10}, kNoAnchor, kGroupStart},
    {kSexM, Kind::Radio, "М", {198, 171, 60, 10}},
    {kSexF, Kind::Radio, "Ж", {198, 183, 60, 10}},
    {kDaysLabel, Kind::Label, "Дней между диагн.и статусом от", {12, 206, 118, 9}},
    {kDaysMin, Kind::Edit, "", {132, 204, 40, 12}},
    {kDaysToLabel, Kind::Label, "до", {176, 206, 12, 9}},
    {kDaysMax, Kind::Edit, "", {190, 204, 40, 12}},
    {kClearPatient, Kind::Button, "x", {240, 220, 26, 13}},

    {kSampleGroup, Kind::Group, "Ограничение на образцы", {280, 4, 276, 292}, kAnchorFill},
    {-1, Kind::Label, "Тип", SLabel(16)},
    {kType, Kind::ComboList, "", {394, 16, 150, 13}},
    {-1, Kind::Label, "Источник", SLabel(32)},
    {kSource, Kind::ComboList, "", {394, 32, 150, 13}},
    {kSamplingLabel, Kind::Label, "Дата забора", SLabel(48)},
    {kSampling, Kind::Custom, "", {394, 48, 120, 13}, kNoAnchor, kNone, &MakeIntervalField},
    {kExtractionLabel, Kind::Label, "Дата выделение РНК", SLabel(64)},
    {kExtraction, Kind::Custom, "", {394, 64, 120, 13}, kNoAnchor, kNone, &MakeIntervalField},
    {kRnaqLabel, Kind::Label, "Количество РНК от", SLabel(80)},
    {kRnaqMin, Kind::Edit, "", SField(80, 54)},
    {kRnaqToLabel, Kind::Label, "до", {452, 82, 12, 9}},
    {kRnaqMax, Kind::Edit, "", {466, 80, 54, 12}},
    {kRinLabel, Kind::Label, "RIN от", SLabel(96)},
    {kRinMin, Kind::Edit, "", SField(96, 54)},
    {kRinToLabel, Kind::Label, "до", {452, 98, 12, 9}},
    {kRinMax, Kind::Edit, "", {466, 96, 54, 12}},
    {kStorageLabel, Kind::Label, "Дата постановки на хранение", SLabel(112)},
    {kStorage, Kind::Custom, "", {394, 112, 120, 13}, kNoAnchor, kNone, &MakeIntervalField},
    {-1, Kind::Label, "Условия хранения", SLabel(128)},
    {kConditions, Kind::ComboList, "", {394, 128, 150, 13}},
    {-1, Kind::Label, "Форма хранения", SLabel(144)},
    {kForm, Kind::ComboList, "", {394, 144, 150, 13}},
    {kSampleDescrLabel, Kind::Label, "Описание: *", SLabel(160)},
    {kSampleDescr, Kind::Edit, "", SField(160)},
    {kStar4, Kind::Label, "*", {546, 162, 8, 9}},
    {kTreeLabel, Kind::Label, "Место хранения:", SLabel(176)},
    {kTree, Kind::Custom, "", {288, 188, 260, 84}, kAnchorFill, kNone, &MakeLocationTree},
    {kClearSample, Kind::Button, "x", {518, 276, 30, 14}, kAnchorBottomRight},

    {kClearAll, Kind::Button, "x", {444, 302, 26, 14}, kAnchorBottomRight},
    {kSearch, Kind::Button, ">>>", {474, 302, 82, 14}, kAnchorBottomRight},
};
const WindowTemplate kTemplate{147, nullptr, 560, 320, kControls};

// Patient fields reread the list, while the days and the sample fields listed here only renew
// their marks. A changed day range therefore reaches the list at its next refresh. The code lists
// of the sample half, its description and the tree have no entry, as they are read when a search
// runs. The 3 after kSexNone covers the whole radio group.
const Event<WCDMain2_SamplesSearch> kEvents[] = {
    {kBirth, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kLName, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kFName, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kMName, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kDescr, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kDiagDate, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kComment, On::TextChanged, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kSexNone, On::Clicked, &WCDMain2_SamplesSearch::OnPatientFieldChanged, 3},
    {kStatus, On::Activated, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kDiag, On::Activated, &WCDMain2_SamplesSearch::OnPatientFieldChanged},
    {kSampling, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kExtraction, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kStorage, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kRnaqMin, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kRnaqMax, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kRinMin, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kRinMax, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kDaysMin, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kDaysMax, On::TextChanged, &WCDMain2_SamplesSearch::OnCriterionTyped},
    {kPatients, On::Activated, &WCDMain2_SamplesSearch::OnPatientPicked},
    {kClearPatient, On::Clicked, &WCDMain2_SamplesSearch::OnClearPatient},
    {kClearSample, On::Clicked, &WCDMain2_SamplesSearch::OnClearSample},
    {kClearAll, On::Clicked, &WCDMain2_SamplesSearch::OnClearAll},
    {kSearch, On::Clicked, &WCDMain2_SamplesSearch::OnSearch},
};

// Shown only to users who may see the patients' personal fields.
constexpr int kPersonal[] = {kPatients, kFName, kFNameLabel, kStar2, kMName, kMNameLabel, kStar3, kBirth,
                             kBirthLabel, kDiagDate, kDiagDateLabel, kDescr, kDescrLabel, kComment, kCommentLabel,
                             kDaysMin, kDaysLabel, kDaysMax, kDaysToLabel, kStatus, kStatusLabel, kDiag, kDiagLabel,
                             kSexGroup, kSexNone, kSexM, kSexF};

// These lists drive the clearing: a new field has to be added to its list, or the "x" buttons
// leave it filled.
constexpr int kSampleTexts[] = {kSampling, kExtraction, kStorage, kRnaqMin, kRnaqMax, kRinMin, kRinMax, kSampleDescr};
constexpr int kSampleLists[] = {kType, kSource, kConditions, kForm};
// The day range counts as a patient criterion and is emptied with these fields.
constexpr int kPatientTexts[] = {kBirth, kLName, kFName, kMName, kDescr, kComment, kDiagDate, kDaysMin, kDaysMax};

// An empty entry, then the entries of a code list.
void FillCodes(WindowFrame& ui, int id, CodeListId list, CodeListId countList) {
  // Entry 0 stands for "no restriction", so code n sits at entry n + 1; OnPatientPicked relies on
  // that shift. The list is emptied first, so a second call would not double the entries.
  ui.ResetContent(id);
  ui.AddString(id, "");
  const Configuration& cfg = AppConfig();
  // The count may come from another list than the names, and kCodeListSize caps the loop in case
  // the count is larger.
  for (int i = 0; i < cfg.list(countList).count && i < kCodeListSize; ++i) ui.AddString(id, cfg.list(list)[i]);
  ui.SetSelection(id, 0);
}

}  // namespace

// The picker shares busy_ with the page, so both see the same writes as the page's own. Its entry
// callback ignores the last argument: this page has one form of entry for the full and the
// filtered list.
WCDMain2_SamplesSearch::WCDMain2_SamplesSearch(QWidget* parent)
    : Page(parent, kTemplate),
      picker_(this, ui, busy_, PatientFieldsPage::kSampleSearch,
              [](const PatientRecord& p, bool personal, bool) { return PatientListEntry(p, personal); }) {
  FillCodes(ui, kStatus, PatientStatus, PatientStatus);
  FillCodes(ui, kDiag, Diagnosis, Diagnosis);
  // The short type names are shown, but their number is taken from SampleType.
  FillCodes(ui, kType, SampleTypeShort, SampleType);
  FillCodes(ui, kSource, SampleSourceType, SampleSourceType);
  FillCodes(ui, kConditions, SampleLocationType, SampleLocationType);
  FillCodes(ui, kForm, SampleStorageFormType, SampleStorageFormType);
  ui.SetRadioIndex(kSexNone, 0);
  // The locations are loaded before the root is made current, so the selection is set on the
  // filled tree.
  tree()->LoadLocations(AppConfig().dataFolder);
  tree()->setCurrentItem(tree()->root());

  // Without the right, kLName stays and takes an ID; the controls in kPersonal disappear.
  if (!picker_.personal()) {
    ui.SetCaption(kLNameLabel, "ID:");
    for (int id : kPersonal) ui.Show(id, false);
  }
  // Handlers are connected after the initial values are written, so these cause no reads; the list
  // is then filled once, on the next line.
  ui.Connect<WCDMain2_SamplesSearch>(this, kEvents);
  FillWithAllPatients();
}

CWLocationTree* WCDMain2_SamplesSearch::tree() const { return ui.Get<CWLocationTree>(kTree); }

// Every patient field is read, hidden ones included; the picker's `shown` goes along so that the
// reader can tell which of them this user sees.
PatientFilter WCDMain2_SamplesSearch::ReadPatientCriteria() const {
  PatientCriteriaTexts t;
  t.lname = ui.Text(kLName), t.fname = ui.Text(kFName), t.mname = ui.Text(kMName);
  t.diagDescr = ui.Text(kDescr), t.comment = ui.Text(kComment);
  t.daysMin = ui.Text(kDaysMin), t.daysMax = ui.Text(kDaysMax);
  t.birth = ui.Text(kBirth), t.diagDate = ui.Text(kDiagDate);
  // Lists and radio buttons give their index, where 0 is the blank choice.
  t.diag = ui.Selection(kDiag), t.sex = ui.RadioIndex(kSexNone), t.status = ui.Selection(kStatus);
  // The namespace is needed: inside the class the plain name finds this member, which takes no
  // arguments, and not the free function.
  return kovra::ReadPatientCriteria(t, picker_.shown(), PickedFrom(picker_.pick()));
}

// The sample half has no field hidden by rights, so no `shown` is passed here, unlike for the
// patient criteria.
SampleFilter WCDMain2_SamplesSearch::ReadSampleCriteria() const {
  SampleCriteriaTexts t;
  t.type = ui.Selection(kType), t.source = ui.Selection(kSource);
  t.conditions = ui.Selection(kConditions), t.form = ui.Selection(kForm);
  t.sampling = ui.Text(kSampling), t.extraction = ui.Text(kExtraction), t.storage = ui.Text(kStorage);
  t.location = tree()->SelectedLocationPath();
  t.descr = ui.Text(kSampleDescr);
  t.rnaqMin = ui.Text(kRnaqMin), t.rnaqMax = ui.Text(kRnaqMax);
  t.rinMin = ui.Text(kRinMin), t.rinMax = ui.Text(kRinMax);
  return kovra::ReadSampleCriteria(t);
}

// The picked patient stays picked while it is still listed.
bool WCDMain2_SamplesSearch::FillPatientList(const PatientFilter& filter, PatientPicker::Tell tell) {
  // The list must be refilled before the picked patient is looked up in it. A patient the new
  // filter leaves out falls back to -1, no selection. The result tells whether the read worked,
  // which Narrowing depends on.
  const bool read = picker_.Fill(filter, false, tell);
  picker_.SelectPickedOr(-1);
  return read;
}

bool WCDMain2_SamplesSearch::RefreshPatientList() { return FillPatientList(ReadPatientCriteria()); }

// Ignores whatever the fields hold, so callers use it when the fields are empty: at the start and
// after clearing.
void WCDMain2_SamplesSearch::FillWithAllPatients(PatientPicker::Tell tell) {
  PatientFilter all;
  InitPatientFilter(all);
  FillPatientList(all, tell);
}

std::vector<uint64_t> WCDMain2_SamplesSearch::PatientListIds() const {
  std::vector<uint64_t> ids;
  // The combo is sorted, so an entry's position says nothing about the patient; the ID comes from
  // its key.
  for (int i = 0; i < ui.Count(kPatients); ++i) ids.push_back(static_cast<uint64_t>(ui.ItemKey(kPatients, i)));
  return ids;
}

// Each typed character rereads the list from the server. With busy_ up only the marks are renewed,
// and the method that raised it refreshes the list afterwards.
void WCDMain2_SamplesSearch::OnPatientFieldChanged() {
  OnCriterionTyped();
  if (!busy_) RefreshPatientList();
}

// Also for the page's own writes: an emptied field loses its mark.
void WCDMain2_SamplesSearch::OnCriterionTyped() {
  auto mark = [&](int id, const std::string& note) { ui.MarkField(id, QString::fromStdString(note)); };
  // An empty note takes the mark off, so a corrected field clears itself on the next change.
  for (int id : {kBirth, kDiagDate, kSampling, kExtraction, kStorage}) mark(id, IntervalNote(ui.Text(id)));
  // A range is judged as a pair, since a changed lower bound can alter what is said of the upper
  // one. All ranges are checked on each call, whichever field changed. The days have a note
  // function of their own, RNA amount and RIN share one.
  const struct {
    int lo, hi;
    BoundNotes (*notes)(std::string_view, std::string_view);
  } ranges[] = {{kRnaqMin, kRnaqMax, &PairedBoundNotes}, {kRinMin, kRinMax, &PairedBoundNotes},
                {kDaysMin, kDaysMax, &DaysBoundNotes}};
  for (const auto& r : ranges) {
    const BoundNotes n = r.notes(ui.Text(r.lo), ui.Text(r.hi));
    mark(r.lo, n.lo);
    mark(r.hi, n.hi);
  }
}

void WCDMain2_SamplesSearch::OnPatientPicked(int index) {
  // The entry's key is the patient's ID. Without a record nothing is written, and the fields and
  // the list stay as they were.
  const std::optional<PatientRecord> p = picker_.Pick(static_cast<uint64_t>(ui.ItemKey(kPatients, index)));
  if (!p) return;
  {
    // Only into the fields this user sees: a hidden one would narrow the list.
    const PatientFieldsShown& shown = picker_.shown();
    // The guard ends with this block. Changes signalled by these writes renew only the marks, and
    // the list is then read once from all the fields together instead of from a half-written set.
    WriteGuard guard(busy_);
    // A day range left from before could exclude the very patient just picked, so it is emptied.
    if (shown.days) ui.SetText(kDaysMin, ""), ui.SetText(kDaysMax, "");
    // Codes start at 0 and the lists have a blank first entry: code 2 selects entry 3, and -1
    // selects the blank.
    if (shown.diag) ui.SetSelection(kDiag, p->DIAG + 1);
    if (shown.sex) ui.SetRadioIndex(kSexNone, p->SEX + 1);
    if (shown.status) ui.SetSelection(kStatus, p->CUR_STATUS + 1);
  }
  // Runs after the guard is gone and leaves in the list the patients who match the fields as they
  // now stand.
  RefreshPatientList();
}

// Empties the patient half and lists all patients again.
void WCDMain2_SamplesSearch::ClearPatientFields() {
  {
    // Seven of the nine texts reread the list when they change; the guard saves those reads, since
    // one full read follows below.
    WriteGuard guard(busy_);
    for (int id : kPatientTexts) ui.SetText(id, "");
    ui.SetSelection(kStatus, 0);
    ui.SetSelection(kDiag, 0);
    ui.SetRadioIndex(kSexNone, 0);
  }
  // Must come before the refill: FillPatientList selects the picked patient again if it is still
  // known.
  picker_.Forget();
  FillWithAllPatients();
}

void WCDMain2_SamplesSearch::ClearSampleFields() {
  // No guard is needed for the sample fields: these lists have no handler, and the texts below at
  // most reach OnCriterionTyped, which should run so that emptied fields lose their marks.
  for (int id : kSampleLists) ui.SetSelection(id, 0);
  ui.SetSelection(kStatus, 0);
  for (int id : kSampleTexts) ui.SetText(id, "");
  // The tree has no blank entry; making the root current puts it back to its state at the start.
  tree()->setCurrentItem(tree()->root());
}

void WCDMain2_SamplesSearch::OnClearPatient() {
  ClearPatientFields();
  ClearSampleFields();
}

void WCDMain2_SamplesSearch::OnClearSample() { ClearSampleFields(); }

void WCDMain2_SamplesSearch::OnClearAll() {
  OnClearPatient();
  ClearSampleFields();
}

WCDMain2_SamplesSearch::Found WCDMain2_SamplesSearch::Search(std::vector<SampleRecord>& samples) {
  // Both filters are finished before the read begins, so the lambda works on these copies and
  // touches no control.
  const PatientFilter pf = ReadPatientCriteria();
  const SampleFilter sf = ReadSampleCriteria();
  // The select also returns the patients and two counts; just the samples leave this method.
  std::vector<PatientRecord> patients;
  int sampleCount = 0, patientCount = 0;
  switch (ReadOnService(this, QStringLiteral("Поиск образцов…"), msg::kNoUserData, [&](MYSQL* c) {
    return SelectCombined(c, pf, sf, samples, sampleCount, patients, patientCount);
  })) {
    // Success is split here, so callers can tell "nothing matches" from a read that did not
    // finish.
    case ReadOutcome::kDone: return samples.empty() ? Found::kNone : Found::kSamples;
    // A refused or failed select is no empty result.
    case ReadOutcome::kFailed: return Found::kFailed;
    // A cancelled read may have delivered part of the samples; they are dropped so that no caller
    // takes them for a result.
    case ReadOutcome::kCancelled: samples.clear(); return Found::kCancelled;
  }
  // An outcome outside the cases above counts as failed, which callers treat as no answer.
  return Found::kFailed;
}

void WCDMain2_SamplesSearch::OnSearch() {
  std::vector<SampleRecord> samples;
  switch (Search(samples)) {
    // Neither case is an empty result, so the "not found" message is kept for kNone.
    case Found::kFailed: case Found::kCancelled: return;
    case Found::kNone: MessageBox(this, QStringLiteral("Не найдено анализов, отвечающих маске")); return;
    // The samples are moved into the new window, and the page keeps no pointer to it.
    case Found::kSamples: (new WCDSamplesShow(this, std::move(samples), results))->Open(); return;
  }
}

// Answers another page that needs the samples themselves. It differs from OnSearch in opening no
// window and in returning an empty list, after the message, when nothing matches; nullopt is left
// for a failed or cancelled read.
std::optional<std::vector<SampleRecord>> WCDMain2_SamplesSearch::SearchBySamplePage() {
  std::vector<SampleRecord> samples;
  switch (Search(samples)) {
    case Found::kFailed: case Found::kCancelled: return std::nullopt;
    case Found::kNone: MessageBox(this, QStringLiteral("Не найдено образцов, отвечающих маске")); break;
    case Found::kSamples: break;
  }
  return samples;
}

std::optional<SampleNarrowing> WCDMain2_SamplesSearch::Narrowing() {
  // The IDs below come from the entries of the list, and a typed day range does not refresh it.
  // Without this read, changing only the days would hand over the patients of the previous
  // criteria. If the read fails, there is no valid set of IDs to give.
  if (!RefreshPatientList()) return std::nullopt;
  SampleNarrowing n;
  n.samples = ReadSampleCriteria();
  // An empty list of IDs is an answer too: no patient met the criteria.
  n.patientIds = PatientListIds();
  return n;
}

}  // namespace kovra
