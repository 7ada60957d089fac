// The analyses editor's writes: adding an analysis to the sample, saving the
// shown one, deleting it with its documents.
#include "config/configuration.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/messages.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"

namespace kovra {
namespace {

using namespace analysis_edit;

const char kNoSampleId[] = "Не задан ID образца";

RoleFlags Role() { return Login().currentUser.ROLE; }

}  // namespace

std::optional<uint64_t> WCDMain2_AnalysisEdit::SampleForAdd() {
  // A new analysis joins the sample whose analyses are shown. Users who
  // cannot read analyses name the sample in the field.
  std::optional<uint64_t> id = MayReadAnalyses(Role()) ? sampleId_ : ParseSampleId(ui.Text(kSampleId));
  if (!id) MessageBox(this, kNoSampleId);
  return id;
}

WCDMain2_AnalysisEdit::AddResult WCDMain2_AnalysisEdit::Add() {
  const std::optional<uint64_t> sample = SampleForAdd();
  if (!sample) return AddResult::kStopped;
  if (newRecord_) return AddResult::kAlreadyNew;
  if (!SettleChanges()) return AddResult::kStopped;
  // Never an analysis of a sample that is gone (deleted by another client).
  if (!SampleStillThere(*sample)) return AddResult::kStopped;
  AnalysisRecord a;
  InitAnalysisRecord(a);
  a.SID = *sample;
  a.ID = 0;
  MYSQL* c = UserConnection();
  if (!c || InsertAnalysis(c, a) != 0) {
    MessageBox(this, FailureText("Не удалось добавить запись"));
    return AddResult::kStopped;
  }
  if (sampleId_ != sample) {  // a user who cannot read analyses named another sample
    analyses_.clear();
    sampleId_ = sample;
  }
  analyses_.push_back(a);
  current_ = static_cast<int>(analyses_.size()) - 1;
  justAdded_ = true;
  newRecord_ = true;
  SetCaption(true);
  edit_ = a;
  FillNavigator();
  ShowCurrentAnalysis();
  UpdateAnalysisControlsVisibility();
  return AddResult::kAdded;
}

void WCDMain2_AnalysisEdit::OnAdd() {
  if (newRecord_ && SampleForAdd()) {
    MessageBox(this, QString::fromUtf8(msg::kNewRecordMode));
    return;
  }
  Add();
}

// What failed to be written stays on screen, still to be saved.
bool WCDMain2_AnalysisEdit::Save() {
  if (analyses_.empty()) return true;  // nothing shown, nothing to write
  if (const std::string problem = DescriptionProblem(edit_.DESCR); !problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return false;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(analyses_.size()) - 1);
  const RoleFlags role = Role();
  int rc = -1;
  if (newRecord_) {
    if (!MaySaveNewAnalysis(role)) {
      MessageBox(this, QString::fromUtf8(msg::kNoRightToCreate));
      return false;
    }
    // Users who may only add analyses cannot delete rows: the service account does.
    DbConnection service;
    if (!OpenServiceAccount(this, service, msg::kNoPatientData)) return false;
    rc = ReplaceAnalysisOn(service.get(), edit_);
  } else {
    if (!MaySaveAnalysis(role)) return false;
    if (MYSQL* c = UserConnection()) rc = ReplaceAnalysisOn(c, edit_);
  }
  if (rc == kRowGone) {
    MessageBox(this, "Запись анализа удалена из БД другим пользователем.\nИзменения не записаны.");
    return false;
  }
  if (rc != 0) {
    MessageBox(this, FailureText(msg::kNotWritten));
    return false;
  }
  analyses_[static_cast<size_t>(current_)] = edit_;
  newRecord_ = false;
  modified_ = false;
  SetCaption(false);
  UpdateAnalysisControlsVisibility();
  return true;
}

void WCDMain2_AnalysisEdit::OnSave() { Save(); }

void WCDMain2_AnalysisEdit::RemoveCurrentFromList() {
  analyses_.erase(analyses_.begin() + current_);
  current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(analyses_.size()) - 1));
  // The analysis deleted was the one being made, if any: that work is over.
  EndNewRecord();
  modified_ = false;
  if (analyses_.empty()) edit_ = AnalysisRecord{};
  MoveTo(current_);
}

void WCDMain2_AnalysisEdit::OnDelete() {
  if (analyses_.empty()) {
    MessageBox(this, "Нет записей анализов");
    return;
  }
  if (MessageBox(this, "Удалить текущую запись анализов?\n", MsgButtons::YesNo, QString()) == IDYES) {
    const uint64_t id = analyses_[static_cast<size_t>(current_)].ID;
    MYSQL* c = UserConnection();
    if (!c || DeleteAnalysis(c, id) != 0) {
      MessageBox(this, FailureText(msg::kNotDeleted));
    } else {
      const std::string folder = AnalysisDocumentsFolder(AppConfig().dataFolder, id);
      if (!DeleteDocumentFolder(folder))
        MessageBox(this, QStringLiteral("Запись анализа удалена, но не все ее документы удалось удалить из папки\n%1")
                             .arg(QString::fromStdString(folder)));
      RemoveCurrentFromList();
    }
  }
  UpdateAnalysisControlsVisibility();
  FillNavigator();
}

}  // namespace kovra
