// The samples editor's writes: adding a sample, saving the shown one (its
// place, or every field), deleting it with its analyses.
#include "config/configuration.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/LostCommit.h"
#include "frame/SaveWork.h"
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
  // The new sample lives here until its first save inserts it (ID 0 until then).
  SampleRecord s;
  ResetSampleRecord(s);
  s.ID = 0;
  s.PATID = *patient;
  samples_.push_back(s);
  current_ = static_cast<int>(samples_.size()) - 1;
  justAdded_ = true;
  SetSampleCaption(true);
  newRecord_ = true;
  ShowCurrentSample();
  UpdateVisibility();
  RefillNavigator();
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
    // A first save whose outcome could not be told goes again under the ID
    // it may have stored: it can never make a second row.
    SampleRecord s = edit_;
    s.ID = retryId_;
    bool unknown = false;
    const int rc = SettleWrite(this, RunSave(this, [&](MYSQL* c) { return InsertSample(s, c, 1); }), retryId_ != 0,
                               [&](MYSQL* again) { return SampleLanded(again, s); }, unknown);
    if (unknown) retryId_ = s.ID;
    if (rc == kCommitUnknown) return false;
    if (rc != 0) {
      MessageBox(this, FailureText(msg::kNotWritten));
      return false;
    }
    retryId_ = 0;
    edit_.ID = s.ID;
  } else if (!SaveExisting(edit_)) {
    return false;
  }
  samples_[static_cast<size_t>(current_)] = edit_;
  SetSampleCaption(false);
  modified_ = false;
  const bool added = newRecord_;
  newRecord_ = false;
  // What the page shows from now on is what was stored.
  ShowCurrentSample();
  if (added) RefillNavigator();
  UpdateVisibility();
  Notice(this, QStringLiteral("Образец записан, ID=%1").arg(edit_.ID));
  return true;
}

// The place alone for those who may move samples; every column, as one
// change of the row, for those who may edit them. A row that another client
// deleted is not written back.
bool WCDMain2_SamplesEdit::SaveExisting(SampleRecord& s) {
  auto failed = [&](int rc) {
    if (rc == kCommitUnknown) return false;  // the user has been told what the server holds
    if (rc == kRowGone)
      MessageBox(this, QStringLiteral("Образец %1 не найден в базе данных: возможно, его удалил другой "
                                      "пользователь.\nИзменения не записаны.")
                           .arg(s.ID));
    else
      MessageBox(this, FailureText(msg::kNotWritten));
    return false;
  };
  const bool moves = May(role_, Right::MoveSample), edits = May(role_, Right::EditSample);
  if (!moves && !edits) return true;
  SampleRecord row = s;
  const int rc = RunSave(this, [&](MYSQL* c) {
    if (moves) {
      if (const int rc = UpdateSampleLocationOn(c, s.LOCDESCR, s.ID, s.LOCATION, s.LOCTYPE, s.SFORM, s.STORDATE); rc != 0)
        return rc;
    }
    return edits ? ReplaceSampleOn(c, row) : 0;
  });
  bool unknown = false;
  if (const int settled = SettleWrite(this, rc, false, [&](MYSQL* again) { return SampleLanded(again, row); }, unknown);
      settled != 0)
    return failed(settled);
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
  if (RunSave(this, [&](MYSQL* c) { return DeleteSampleWithAnalyses(c, edit_.ID, analyses); }) != 0) {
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
