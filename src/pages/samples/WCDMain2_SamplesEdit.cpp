#include "pages/samples/WCDMain2_SamplesEdit.h"

#include <algorithm>
#include <cstring>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "config/numbers.h"
#include "controls/CWLocationTree.h"
#include "controls/WCEditInt.h"
#include "controls/location_paths.h"
#include "db/combined.h"
#include "db/criteria_sql.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/shared/document_store.h"

namespace kovra {
namespace {
using namespace samples_ids;

constexpr int32_t kAnchorFill = 15, kBottomLeft = 12, kBottomWide = 14, kBottomRight = 6;

// Everything but the patient group's frame, the last-name field and its
// label, the sample group's frame and the two "x" buttons starts hidden.
const ControlSpec kControls[] = {
    {kPatientGroup, Kind::Group, "Выбор пациента", {4, 2, 196, 164}},
    {kLNameLabel, Kind::Label, "Фамилия:", {10, 16, 58, 9}},
    {kLName, Kind::Edit, "", {70, 14, 112, 12}},
    {kMark1, Kind::Label, "*", {185, 16, 6, 9}, kNoAnchor, kHidden},
    {kFNameLabel, Kind::Label, "Имя:", {10, 32, 58, 9}, kNoAnchor, kHidden},
    {kFName, Kind::Edit, "", {70, 30, 112, 12}, kNoAnchor, kHidden},
    {kMark2, Kind::Label, "*", {185, 32, 6, 9}, kNoAnchor, kHidden},
    {kMNameLabel, Kind::Label, "Отчество:", {10, 48, 58, 9}, kNoAnchor, kHidden},
    {kMName, Kind::Edit, "", {70, 46, 112, 12}, kNoAnchor, kHidden},
    {kMark3, Kind::Label, "*", {185, 48, 6, 9}, kNoAnchor, kHidden},
    {kBirthLabel, Kind::Label, "День Рожд.:", {10, 64, 58, 9}, kNoAnchor, kHidden},
    {kBirth, Kind::Custom, "", {70, 62, 122, 12}, kNoAnchor, kHidden, &MakeIntervalField},
    {kDiagDateLabel, Kind::Label, "Д.Диагноза:", {10, 80, 58, 9}, kNoAnchor, kHidden},
    {kDiagDate, Kind::Custom, "", {70, 78, 122, 12}, kNoAnchor, kHidden, &MakeIntervalField},
    {kDiagDescrLabel, Kind::Label, "Опис.Диагн.: *", {10, 96, 58, 9}, kNoAnchor, kHidden},
    {kDiagDescr, Kind::Edit, "", {70, 94, 112, 12}, kNoAnchor, kHidden},
    {kMark4, Kind::Label, "*", {185, 96, 6, 9}, kNoAnchor, kHidden},
    {kCommentLabel, Kind::Label, "Коментарии: *", {10, 112, 58, 9}, kNoAnchor, kHidden},
    {kComment, Kind::Edit, "", {70, 110, 112, 12}, kNoAnchor, kHidden},
    {kMark5, Kind::Label, "*", {185, 112, 6, 9}, kNoAnchor, kHidden},
    {kPatients, Kind::ComboList, "", {10, 128, 182, 13}, kNoAnchor, kHidden | kSorted},
    {kClearPatient, Kind::Button, "x", {10, 146, 20, 14}},
    {kLoad, Kind::Button, "=>", {152, 146, 40, 14}, kNoAnchor, kHidden},

    {kSampleGroup, Kind::Group, "Образцы", {204, 2, 224, 200}},
    {kPrevious, Kind::Button, "<-", {210, 14, 22, 14}, kNoAnchor, kHidden},
    {kNavigator, Kind::ComboList, "", {234, 14, 164, 13}, kNoAnchor, kHidden},
    {kNext, Kind::Button, "->", {400, 14, 22, 14}, kNoAnchor, kHidden},
    {kTypeLabel, Kind::Label, "Тип", {210, 35, 108, 9}, kNoAnchor, kHidden},
    {kType, Kind::ComboList, "", {320, 33, 102, 13}, kNoAnchor, kHidden},
    {kSourceLabel, Kind::Label, "Источник", {210, 51, 108, 9}, kNoAnchor, kHidden},
    {kSource, Kind::ComboList, "", {320, 49, 102, 13}, kNoAnchor, kHidden},
    {kSDateLabel, Kind::Label, "Дата забора", {210, 67, 108, 9}, kNoAnchor, kHidden},
    {kSDate, Kind::Custom, "", {320, 65, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kRDateLabel, Kind::Label, "Дата выделение РНК", {210, 83, 108, 9}, kNoAnchor, kHidden},
    {kRDate, Kind::Custom, "", {320, 81, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kRnaqLabel, Kind::Label, "Количество РНК", {210, 99, 108, 9}, kNoAnchor, kHidden},
    {kRnaq, Kind::Edit, "", {320, 97, 60, 12}, kNoAnchor, kHidden},
    {kRinLabel, Kind::Label, "RIN", {210, 115, 108, 9}, kNoAnchor, kHidden},
    {kRin, Kind::Edit, "", {320, 113, 60, 12}, kNoAnchor, kHidden},
    {kStorDateLabel, Kind::Label, "Дата постановки на хранение", {210, 131, 108, 9}, kNoAnchor, kHidden},
    {kStorDate, Kind::Custom, "", {320, 129, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kLocTypeLabel, Kind::Label, "Условия хранения", {210, 147, 108, 9}, kNoAnchor, kHidden},
    {kLocType, Kind::ComboList, "", {320, 145, 102, 13}, kNoAnchor, kHidden},
    {kFormLabel, Kind::Label, "Форма хранения", {210, 163, 108, 9}, kNoAnchor, kHidden},
    {kForm, Kind::ComboList, "", {320, 161, 102, 13}, kNoAnchor, kHidden},
    {kClearSample, Kind::Button, "x", {210, 182, 20, 14}},
    {kAnalyses, Kind::Button, "Перейти к анализам >>>", {312, 182, 110, 14}, kNoAnchor, kHidden},

    {kTreeLabel, Kind::Label, "Место хранения:", {434, 4, 100, 9}, kNoAnchor, kHidden},
    {kTree, Kind::Custom, "", {434, 14, 122, 188}, kAnchorFill, kHidden, &MakeLocationTree},
    {kDescrLabel, Kind::Label, "Описание", {4, 208, 60, 9}, kBottomLeft, kHidden},
    {kDescr, Kind::MultiEdit, "", {4, 218, 484, 98}, kBottomWide, kHidden},
    {kDelete, Kind::Button, "Удалить", {494, 302, 62, 14}, kBottomRight, kHidden},
    {kAdd, Kind::Button, "Добавить", {494, 218, 62, 14}, kBottomRight, kHidden},
    {kSave, Kind::Button, "Сохранить", {494, 236, 62, 14}, kBottomRight, kHidden},
};
const WindowTemplate kTemplate{145, nullptr, 560, 320, kControls};

using W = WCDMain2_SamplesEdit;
const Event<W> kEvents[] = {
    {kBirth, On::TextChanged, &W::OnPatientFilterChanged},
    {kLName, On::TextChanged, &W::OnPatientFilterChanged},
    {kFName, On::TextChanged, &W::OnPatientFilterChanged},
    {kMName, On::TextChanged, &W::OnPatientFilterChanged},
    {kDiagDescr, On::TextChanged, &W::OnPatientFilterChanged},
    {kDiagDate, On::TextChanged, &W::OnPatientFilterChanged},
    {kComment, On::TextChanged, &W::OnPatientFilterChanged},
    {kPatients, On::Activated, &W::OnPatientSelected},
    {kLoad, On::Clicked, &W::OnLoadSamples},
    {kClearPatient, On::Clicked, &W::OnClearPatient},
    {kNext, On::Clicked, &W::OnNext},
    {kPrevious, On::Clicked, &W::OnPrevious},
    {kNavigator, On::Activated, &W::OnNavigator},
    {kType, On::Activated, &W::OnSampleFieldChanged},
    {kSource, On::Activated, &W::OnSampleFieldChanged},
    {kLocType, On::Activated, &W::OnSampleFieldChanged},
    {kForm, On::Activated, &W::OnSampleFieldChanged},
    {kSDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kDescr, On::TextChanged, &W::OnSampleFieldChanged},
    {kRDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kRnaq, On::TextChanged, &W::OnSampleFieldChanged},
    {kRin, On::TextChanged, &W::OnSampleFieldChanged},
    {kStorDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kTree, On::SelectionChanged, &W::OnLocationChosen},
    {kAdd, On::Clicked, &W::OnAdd},
    {kSave, On::Clicked, &W::OnSave},
    {kDelete, On::Clicked, &W::OnDelete},
    {kClearSample, On::Clicked, &W::OnClearSampleFields},
    {kAnalyses, On::Clicked, &W::OnOpenAnalyses},
};

// The sample fields in the order they are read (SampleField).
struct CodeField {
  int id;
  int SampleFieldTexts::*member;
};
constexpr CodeField kCodeFields[] = {{kType, &SampleFieldTexts::TYPE},
                                     {kSource, &SampleFieldTexts::SOURCETYPE},
                                     {kLocType, &SampleFieldTexts::LOCTYPE},
                                     {kForm, &SampleFieldTexts::SFORM}};
struct TextField {
  int id;
  std::string SampleFieldTexts::*member;
};
constexpr TextField kTextFields[] = {{kSDate, &SampleFieldTexts::SDATE},
                                     {kRDate, &SampleFieldTexts::RDATE},
                                     {kStorDate, &SampleFieldTexts::STORDATE},
                                     {kRnaq, &SampleFieldTexts::RNAQ},
                                     {kRin, &SampleFieldTexts::RIN}};

constexpr int kSelectionFields[] = {kBirth, kLName, kFName, kMName, kDiagDescr, kDiagDate, kComment};

const char* const kSaveQuestion = "Данные анализов изменены.\nСохранить данные?";
const char* const kNotWritten = "Не удается записать изменения в БД";

// Sets a flag for as long as it lives.
class Busy {
 public:
  explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Busy() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

// The patient, read through a service connection; false after telling the
// user why not.
bool ReadPatient(QWidget* parent, uint64_t id, PatientRecord& out) {
  switch (LookUpPatient(id, out)) {
    case PatientLookup::Found: return true;
    case PatientLookup::NoConnection: return false;  // told already
    case PatientLookup::Refused: MessageBox(parent, "Не удается получить данные по пациенту"); return false;
    case PatientLookup::NotFound: break;
  }
  MessageBox(parent, "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
  return false;
}

// "Rows matched: N" of the last UPDATE; without that information the row is
// taken as found.
bool UpdateMatchedARow(MYSQL* c) {
  const char* info = mysql_info(c);
  const char* at = info ? std::strstr(info, "Rows matched:") : nullptr;
  if (!at) return true;
  return IntOrZero(at + std::strlen("Rows matched:")) > 0;
}

}  // namespace

WCDMain2_SamplesEdit::WCDMain2_SamplesEdit(QWidget* parent)
    : Page(parent, kTemplate), role_(Login().currentUser.ROLE), personal_(SeesPersonalData(role_)) {
  ResetSampleRecord(edit_);
  FillCodeCombos();
  tree()->LoadLocations(AppConfig().dataFolder);
  FillPatientList();
  {
    Busy busy(updating_);
    tree()->setCurrentItem(tree()->root());
  }
  UpdateVisibility();
  ui.Connect<W>(this, kEvents);
}

CWLocationTree* WCDMain2_SamplesEdit::tree() const { return ui.Get<CWLocationTree>(kTree); }

// Entry i of each combo is code i.
void WCDMain2_SamplesEdit::FillCodeCombos() {
  const Configuration& c = AppConfig();
  const CodeList& shortTypes = c.list(SampleTypeShort);
  for (int i = 0; i < c.list(SampleType).count; ++i) ui.AddString(kType, shortTypes[i]);
  const std::pair<int, CodeListId> lists[] = {
      {kSource, SampleSourceType}, {kLocType, SampleLocationType}, {kForm, SampleStorageFormType}};
  for (const auto& [id, list] : lists)
    for (int i = 0; i < c.list(list).count; ++i) ui.AddString(id, c.list(list)[i]);
  for (int id : {kType, kSource, kLocType, kForm}) ui.SetSelection(id, -1);
}

// ---- the patient selection ----

void WCDMain2_SamplesEdit::FillPatientList() {
  PatientFilter all;
  InitPatientFilter(all);
  Refill(all, true);
  SelectPickedOr(-1);
}

// Users who may read the patients table themselves read it on their own
// connection, the others through a service connection; names are listed only
// for those who see personal data.
void WCDMain2_SamplesEdit::Refill(const PatientFilter& filter, bool fullList) {
  ui.ResetContent(kPatients);
  lastListed_.reset();
  std::vector<PatientRecord> patients;
  int count = 0;
  int rc = 0;
  if (role_ & (PRIV_EDIT_PATIENT_ANY | PRIV_SUPERUSER)) {
    if (!Login().connection.IsOpen()) return;
    rc = SelectPatients(filter, Login().connection.get(), patients, count);
  } else {
    DbConnection service;
    if (Connect(service, Login().serviceParams) != 0) {
      MessageBox(this, "Не удается получить данные по пользователю");
      return;
    }
    rc = SelectPatients(filter, service.get(), patients, count);
  }
  if (rc != 0) {
    MessageBox(this, "Не удается получить данные по пользователю");
    return;
  }
  for (const PatientRecord& p : patients)
    ui.AddString(kPatients, PatientEntryText(p, personal_, fullList), static_cast<int64_t>(p.ID));
  lastListed_ = patients.empty() ? std::nullopt : std::optional<uint64_t>(patients.back().ID);
}

// The entry of the picked patient, else of the given one; none when neither is listed.
void WCDMain2_SamplesEdit::SelectPickedOr(int64_t fallbackId) {
  int picked = -1, fallback = -1;
  for (int i = 0; i < ui.Count(kPatients); ++i) {
    const int64_t key = ui.ItemKey(kPatients, i);
    if (picked_ && key == static_cast<int64_t>(*picked_)) picked = i;
    if (key == fallbackId) fallback = i;
  }
  ui.SetSelection(kPatients, picked >= 0 ? picked : fallback);
}

PatientSelection WCDMain2_SamplesEdit::ReadSelection() const {
  auto field = [&](int id) {
    PatientField f{ui.Text(id), std::nullopt};
    auto it = pickedTexts_.find(id);
    if (it != pickedTexts_.end() && it->second.stored && f.text == it->second.text) f.picked = it->second.stored;
    return f;
  };
  return {field(kLName), field(kFName), field(kMName), ui.Text(kBirth), ui.Text(kDiagDate),
          field(kDiagDescr), field(kComment)};
}

void WCDMain2_SamplesEdit::OnPatientFilterChanged() {
  if (updating_) return;
  Refill(BuildSamplesPatientFilter(ReadSelection(), personal_), false);
  SelectPickedOr(lastListed_ ? static_cast<int64_t>(*lastListed_) : -1);
}

bool WCDMain2_SamplesEdit::WritePickedPatient(uint64_t id) {
  PatientRecord p;
  if (!ReadPatient(this, id, p)) {
    OnPatientFilterChanged();
    return false;
  }
  picked_ = id;
  pickedTexts_.clear();
  {
    Busy busy(updating_);
    for (PickedText& t : PickedPatientTexts(p, personal_)) {
      ui.SetText(t.id, t.text);
      t.text = ui.Text(t.id);  // as the field holds it
      pickedTexts_.emplace(t.id, std::move(t));
    }
  }
  p = PatientRecord{};
  OnPatientFilterChanged();
  return true;
}

void WCDMain2_SamplesEdit::OnPatientSelected(int index) {
  if (selectingPatient_) return;
  Busy busy(selectingPatient_);
  const int64_t chosen = ui.ItemKey(kPatients, index);
  if (!SettleChanges()) {
    SelectPickedOr(-1);
    return;
  }
  justAdded_ = false;
  SetSampleCaption(false);
  if (!WritePickedPatient(static_cast<uint64_t>(chosen))) return;
  LoadPatientSamples();
}

void WCDMain2_SamplesEdit::OnLoadSamples() {
  if (!SettleChanges()) return;
  justAdded_ = false;
  SetSampleCaption(false);
  if (const int sel = ui.Selection(kPatients); sel >= 0)
    if (!WritePickedPatient(static_cast<uint64_t>(ui.ItemKey(kPatients, sel)))) return;
  LoadPatientSamples();
}

void WCDMain2_SamplesEdit::LoadPatientSamples() {
  justAdded_ = false;
  newRecord_ = false;
  samples_.clear();
  const PatientFilter pf = BuildSamplesPatientFilter(ReadSelection(), personal_);
  if (role_ & (PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS |
               PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL)) {
    SampleFilter sf;
    ClearSampleFilter(sf);
    sf.LOCDESCRMask = sf.DESCRMask = "*";
    DbConnection service;
    if (Connect(service, Login().serviceParams) != 0) {
      MessageBox(this, "Не удается получить данные по анализам");
    } else {
      std::vector<SampleRecord> found;
      std::vector<PatientRecord> patients;
      int sampleCount = 0, patientCount = 0;
      if (SelectCombined(service.get(), pf, sf, found, sampleCount, patients, patientCount) != 0)
        MessageBox(this, "Не удается получить данные по анализам");
      else
        samples_ = std::move(found);  // the patients' names are not kept
    }
  }
  current_ = 0;
  RefillNavigator();
  ShowCurrentSample();
  modified_ = false;
  UpdateVisibility();
}

void WCDMain2_SamplesEdit::OnClearPatient() {
  if (!SettleChanges()) return;
  {
    Busy busy(updating_);
    for (int id : kSelectionFields) ui.SetText(id, "");
  }
  picked_.reset();
  pickedTexts_.clear();
  FillPatientList();
  ui.SetSelection(kPatients, -1);
  ui.ResetContent(kNavigator);
  ClearSampleFields();
  samples_.clear();
  newRecord_ = justAdded_ = modified_ = false;
  SetSampleCaption(false);
  UpdateVisibility();
}

// ---- showing and stepping ----

bool WCDMain2_SamplesEdit::SettleChanges() {
  if (!modified_) return true;
  const int answer = MessageBox(this, kSaveQuestion, MsgButtons::YesNoCancel, QString());
  if (answer == IDCANCEL) return false;
  if (answer == IDYES && !Save()) return false;
  newRecord_ = false;
  modified_ = false;
  return true;
}

void WCDMain2_SamplesEdit::OnNext() { Navigate(current_ + 1, true); }
void WCDMain2_SamplesEdit::OnPrevious() { Navigate(current_ - 1, false); }
void WCDMain2_SamplesEdit::OnNavigator(int index) { Navigate(index, true); }

// A cancelled question, or a refused save, leaves the page as it was.
void WCDMain2_SamplesEdit::Navigate(int index, bool clearJustAddedFirst) {
  const bool wasJustAdded = justAdded_;
  const QString caption = ui.Caption(kSampleGroup);
  if (clearJustAddedFirst) {
    justAdded_ = false;
    SetSampleCaption(false);
  }
  if (!SettleChanges()) {
    justAdded_ = wasJustAdded;
    ui.SetCaption(kSampleGroup, caption);
    Busy busy(updating_);
    if (hasSample()) ui.SetSelection(kNavigator, current_);
    return;
  }
  if (!clearJustAddedFirst) {
    justAdded_ = false;
    SetSampleCaption(false);
  }
  current_ = std::clamp(index, 0, std::max(0, static_cast<int>(samples_.size()) - 1));
  ShowCurrentSample();
}

void WCDMain2_SamplesEdit::ShowCurrentSample() {
  if (!hasSample()) {
    ClearSampleFields();
    return;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(samples_.size()) - 1);
  Busy busy(updating_);
  ui.SetSelection(kNavigator, current_);
  edit_ = samples_[static_cast<size_t>(current_)];
  WriteFieldTexts(SampleFieldsOf(edit_, {ui.Count(kType), ui.Count(kSource), ui.Count(kLocType), ui.Count(kForm)}));
  shown_ = FieldTexts();
  tree()->ShowLocationPath(edit_.LOCDESCR);
  ui.SetText(kDescr, edit_.DESCR);
  modified_ = false;
}

void WCDMain2_SamplesEdit::ClearSampleFields() {
  Busy busy(updating_);
  for (int id : {kType, kLocType, kSource, kForm}) ui.SetSelection(id, -1);
  for (int id : {kSDate, kRDate, kStorDate, kRnaq, kRin, kDescr}) ui.SetText(id, "");
  ui.SetSelection(kNavigator, 0);
  tree()->ShowLocationPath(LocationPathOf({kLocationRootText}));
}

void WCDMain2_SamplesEdit::OnClearSampleFields() { ClearSampleFields(); }

SampleFieldTexts WCDMain2_SamplesEdit::FieldTexts() const {
  SampleFieldTexts t;
  for (const CodeField& f : kCodeFields) t.*f.member = ui.Selection(f.id);
  for (const TextField& f : kTextFields) t.*f.member = ui.Text(f.id);
  return t;
}

void WCDMain2_SamplesEdit::WriteFieldTexts(const SampleFieldTexts& t) {
  Busy busy(updating_);
  for (const CodeField& f : kCodeFields) ui.SetSelection(f.id, t.*f.member);
  for (const TextField& f : kTextFields) ui.SetText(f.id, t.*f.member);
}

void WCDMain2_SamplesEdit::RefillNavigator() {
  Busy busy(updating_);
  ui.ResetContent(kNavigator);
  const int n = static_cast<int>(samples_.size());
  for (int i = 0; i < n; ++i) ui.AddString(kNavigator, NavigatorText(i, n, samples_[static_cast<size_t>(i)].ID));
  ui.SetSelection(kNavigator, hasSample() ? current_ : -1);
}

void WCDMain2_SamplesEdit::UpdateVisibility() {
  if (!personal_) ui.SetCaption(kLNameLabel, "ID:");
  for (const auto& [id, shown] : SampleControlsShown(role_, hasSample(), newRecord_)) ui.Show(id, shown);
}

void WCDMain2_SamplesEdit::SetSampleCaption(bool newRecord) {
  ui.SetCaption(kSampleGroup, newRecord ? "Образцы [новая запись]" : "Образцы");
}

// ---- editing ----

void WCDMain2_SamplesEdit::OnSampleFieldChanged() {
  if (updating_ || !hasSample()) return;
  modified_ = true;
  const FieldsRead read =
      ReadSampleFieldTexts(FieldTexts(), shown_, RestrictedSampleUser(role_, justAdded_), edit_);
  if (read.refused == SampleField::kNone) {
    edit_.DESCR = ui.Text(kDescr);
    return;
  }
  MessageBox(this, read.dateRefused()
                       ? "Данному пользователю запрещено изменять дату анализов.\nДата анализов изменена не будет."
                       : "Данному пользователю запрещено изменять тип анализов.\nТип анализов изменен не будет.");
  // The refused field shows its stored value again.
  Busy busy(updating_);
  const size_t field = static_cast<size_t>(read.refused);
  if (field < std::size(kCodeFields)) {
    ui.SetSelection(kCodeFields[field].id, shown_.*kCodeFields[field].member);
  } else {
    const TextField& f = kTextFields[field - std::size(kCodeFields)];
    ui.SetText(f.id, shown_.*f.member);
  }
}

void WCDMain2_SamplesEdit::OnLocationChosen() {
  if (updating_ || !hasSample()) return;
  if (!(role_ & (PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY |
                 PRIV_VIEW_ALL_NONPERSONAL | PRIV_SUPERUSER)))
    return;
  modified_ = true;
  const std::string path = tree()->SelectedLocationPath();
  Busy busy(updating_);
  if ((role_ & (PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY)) || justAdded_) {
    edit_.LOCDESCR = path;
    tree()->ShowLocationPath(path);
    return;
  }
  const bool rootForNone = edit_.LOCDESCR.empty() && path == LocationPathOf({kLocationRootText});
  if (path != edit_.LOCDESCR && !rootForNone && warnLocation_) {
    MessageBox(this, "Данному пользователю запрещено изменять место хранения анализов.\n"
                     "Место хранения анализов изменено не будет.");
    tree()->ShowLocationPath(edit_.LOCDESCR);
    warnLocation_ = false;
  }
}

void WCDMain2_SamplesEdit::OnAdd() {
  if (newRecord_) {
    MessageBox(this, "Вы находитесь в режиме создания новой записи\n"
                     "Для создания еще одной новой  записи надо сохранить текущую");
    return;
  }
  const int sel = ui.Selection(kPatients);
  if (sel < 0) {
    MessageBox(this, "Не выделен пациент, для которого должны быть созданы новые результаты анализов");
    return;
  }
  const uint64_t patient = static_cast<uint64_t>(ui.ItemKey(kPatients, sel));
  if (!SettleChanges()) return;
  PatientRecord p;
  if (!ReadPatient(this, patient, p)) {
    OnPatientFilterChanged();
    return;
  }
  p = PatientRecord{};
  SampleRecord s;
  ResetSampleRecord(s);
  s.PATID = patient;
  if (InsertSample(s, Login().connection.get(), 1) != 0) {
    MessageBox(this, "Не удается добавить запись");
    return;
  }
  samples_.push_back(s);
  current_ = static_cast<int>(samples_.size()) - 1;
  justAdded_ = true;
  SetSampleCaption(true);
  newRecord_ = true;
  ShowCurrentSample();
  UpdateVisibility();
  RefillNavigator();
  modified_ = true;
}

void WCDMain2_SamplesEdit::OnSave() { Save(); }

bool WCDMain2_SamplesEdit::Save() {
  if (!hasSample()) return true;  // nothing shown, nothing to write
  std::string problem = SampleFieldsProblem(FieldTexts(), shown_);
  if (problem.empty()) problem = DescriptionProblem(edit_.DESCR);
  if (!problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return false;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(samples_.size()) - 1);
  samples_[static_cast<size_t>(current_)] = edit_;
  if (newRecord_) {
    if (role_ & (PRIV_SUPERUSER | PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_ANALYSIS_ANY)) {
      SampleRecord s = edit_;
      if (ReplaceSample(s) != 0) {
        MessageBox(this, kNotWritten);
        return false;
      }
    } else {
      MessageBox(this, "Недостаточно прав для создания нового образца");
    }
  } else if (!SaveExisting(edit_)) {
    return false;
  }
  SetSampleCaption(false);
  modified_ = false;
  newRecord_ = false;
  UpdateVisibility();
  return true;
}

// The place alone for those who may move samples; every column, as one
// change of the row, for those who may edit them. A row that another client
// deleted is not written back.
bool WCDMain2_SamplesEdit::SaveExisting(SampleRecord& s) {
  MYSQL* c = Login().connection.get();
  auto gone = [&] {
    MessageBox(this, QStringLiteral("Образец %1 не найден в базе данных: возможно, его удалил другой "
                                    "пользователь.\nИзменения не записаны.")
                         .arg(s.ID));
    return false;
  };
  if (role_ & (PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY)) {
    if (UpdateSampleLocation(s.LOCDESCR, s.ID, s.LOCATION, s.LOCTYPE, s.SFORM, s.STORDATE) != 0) {
      MessageBox(this, kNotWritten);
      return false;
    }
    if (!UpdateMatchedARow(c)) return gone();
  }
  if (role_ & (PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_ANALYSIS_ANY)) {
    SampleRecord row = s;
    const int rc = ReplaceSampleOn(c, row);
    if (rc == kRowGone) return gone();
    if (rc != 0) {
      MessageBox(this, kNotWritten);
      return false;
    }
  }
  return true;
}

void WCDMain2_SamplesEdit::OnDelete() {
  if (!hasSample()) {
    MessageBox(this, "Нет записей образцов");
    return;
  }
  if (MessageBox(this, "Удалить текущую запись образца?\n", MsgButtons::YesNo, QString()) != IDYES) return;
  modified_ = false;
  // The analyses go with the sample in one transaction; their document
  // folders only once it has committed.
  MYSQL* c = Login().connection.get();
  std::vector<uint64_t> analyses;
  const int rc = InTransaction(c, [&] {
    analyses.clear();
    Result ids;
    int r = Select(c, SqlFormat("SELECT ID FROM analysis WHERE SID = %llu;", {edit_.ID}), "Error in sample deletion",
                   1, ids);
    if (r == 0) r = ForEachRow(ids, [&](MYSQL_ROW row) {
      analyses.push_back(U64OrZero(row[0]));
      return 0;
    });
    return r != 0 ? r : DeleteSampleStrict(c, edit_.ID);
  });
  if (rc != 0) {
    MessageBox(this, "Не удается удалить запись");
  } else {
    std::string kept;
    for (uint64_t a : analyses)
      if (!DeleteDocumentFolder(AnalysisDocumentsFolder(AppConfig().dataFolder, a)))
        kept += (kept.empty() ? "" : ", ") + std::to_string(a);
    if (!kept.empty())
      MessageBox(this, QString::fromStdString("Образец удален, но не удалось удалить документы анализов " + kept +
                                              " в папке AddFilesA."));
    samples_.erase(samples_.begin() + current_);
    current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(samples_.size()) - 1));
    ShowCurrentSample();
    justAdded_ = false;
    newRecord_ = false;
    SetSampleCaption(false);
  }
  UpdateVisibility();
  RefillNavigator();
}

void WCDMain2_SamplesEdit::OnOpenAnalyses() {
  if (!hasSample()) return;
  SetSampleCaption(false);
  emit analysesRequested(edit_.ID);
}

}  // namespace kovra
