// The samples editor's writes: adding a sample, saving the shown one (its
// place, or every field), deleting it with its analyses.
#include "config/configuration.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/messages.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/shared/document_store.h"
#include "pages/shared/rights.h"

namespace kovra {

using namespace samples_ids;

void WCDMain2_SamplesEdit::OnAdd() {
  if (newRecord_) {
    MessageBox(this, QString::fromUtf8(msg::kNewRecordMode));
    return;
  }
  const std::optional<uint64_t> patient = picker_.Selected();
  if (!patient) {
    MessageBox(this, "Не выделен пациент, для которого должны быть созданы новые результаты анализов");
    return;
  }
  if (!SettleChanges()) return;
  if (!picker_.StillThere(*patient)) {  // never a sample of a patient that is gone
    OnPatientFilterChanged();
    return;
  }
  SampleRecord s;
  ResetSampleRecord(s);
  s.PATID = *patient;
  MYSQL* c = UserConnection();
  if (!c || InsertSample(s, c, 1) != 0) {
    MessageBox(this, FailureText("Не удается добавить запись"));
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

// What failed to be written stays on screen, still to be saved.
bool WCDMain2_SamplesEdit::Save() {
  if (!hasSample()) return true;  // nothing shown, nothing to write
  std::string problem = SampleFieldsProblem(FieldTexts(), shown_);
  if (problem.empty()) problem = DescriptionProblem(edit_.DESCR);
  if (!problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return false;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(samples_.size()) - 1);
  if (newRecord_) {
    if (!May(role_, Right::SaveNewSample)) {
      MessageBox(this, QString::fromUtf8(msg::kNoRightToCreate));
      return false;
    }
    SampleRecord s = edit_;
    if (ReplaceSample(s) != 0) {
      MessageBox(this, FailureText(msg::kNotWritten));
      return false;
    }
  } else if (!SaveExisting(edit_)) {
    return false;
  }
  samples_[static_cast<size_t>(current_)] = edit_;
  SetSampleCaption(false);
  modified_ = false;
  newRecord_ = false;
  UpdateVisibility();
  Notice(this, QStringLiteral("Образец записан, ID=%1").arg(edit_.ID));
  return true;
}

// The place alone for those who may move samples; every column, as one
// change of the row, for those who may edit them. A row that another client
// deleted is not written back.
bool WCDMain2_SamplesEdit::SaveExisting(SampleRecord& s) {
  auto failed = [&](int rc) {
    if (rc == kRowGone)
      MessageBox(this, QStringLiteral("Образец %1 не найден в базе данных: возможно, его удалил другой "
                                      "пользователь.\nИзменения не записаны.")
                           .arg(s.ID));
    else
      MessageBox(this, FailureText(msg::kNotWritten));
    return false;
  };
  if (May(role_, Right::MoveSample)) {
    if (const int rc = UpdateSampleLocation(s.LOCDESCR, s.ID, s.LOCATION, s.LOCTYPE, s.SFORM, s.STORDATE); rc != 0)
      return failed(rc);
  }
  if (May(role_, Right::EditSample)) {
    SampleRecord row = s;
    MYSQL* c = UserConnection();
    if (const int rc = c ? ReplaceSampleOn(c, row) : -1; rc != 0) return failed(rc);
  }
  return true;
}

void WCDMain2_SamplesEdit::OnDelete() {
  if (!hasSample()) {
    MessageBox(this, "Нет записей образцов");
    return;
  }
  if (MessageBox(this, "Удалить текущую запись образца?\n", MsgButtons::YesNo, QString()) != IDYES) return;
  // The analyses go with the sample in one transaction; their document
  // folders only once it has committed.
  std::vector<uint64_t> analyses;
  MYSQL* c = UserConnection();
  if (!c || DeleteSampleWithAnalyses(c, edit_.ID, analyses) != 0) {
    MessageBox(this, FailureText(msg::kNotDeleted));
    return;
  }
  std::string kept;
  for (uint64_t a : analyses)
    if (!DeleteDocumentFolder(AnalysisDocumentsFolder(AppConfig().dataFolder, a)))
      kept += (kept.empty() ? "" : ", ") + std::to_string(a);
  if (!kept.empty())
    MessageBox(this, QString::fromStdString("Образец удален, но не удалось удалить документы анализов " + kept +
                                            " в папке AddFilesA."));
  samples_.erase(samples_.begin() + current_);
  current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(samples_.size()) - 1));
  modified_ = justAdded_ = newRecord_ = false;
  ShowCurrentSample();
  SetSampleCaption(false);
  UpdateVisibility();
  RefillNavigator();
}

}  // namespace kovra
