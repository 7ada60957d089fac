#pragma once
// The "Редактир.анализов" tab: a sample's analyses one at a time, with their
// type, date, description, 200 results in a grid of 11 rows and attached
// documents; adding, saving and deleting analyses, and taking result values
// from the clipboard or a text file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/records.h"
#include "frame/Windows.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/shared/DocumentsList.h"

namespace kovra {

class WCDMain2_AnalysisEdit : public Page, public UnsavedWork {
  Q_OBJECT
 public:
  explicit WCDMain2_AnalysisEdit(QWidget* parent);
  ~WCDMain2_AnalysisEdit() override;

  // The samples editor hands a sample over: its ID goes into the field and
  // its analyses are loaded.
  void OpenSample(uint64_t sampleId);

  // Handlers of the controls.
  void LoadSampleAnalyses();
  void OnPrevious();
  void OnNext();
  void OnNavigator(int index);
  void OnScroll(ScrollAction action, int thumb);
  void OnResultChanged(int row);
  void OnClearResult(int row);
  void OnTypeSelected(int index);
  void OnDateChanged();
  void OnDescriptionChanged();
  void OnAdd();
  void OnSave();
  void OnDelete();
  void OnAddDocument() { documents_.OnAdd(); }
  void OnDeleteDocument() { documents_.OnDelete(); }
  void OnExtractDocument() { documents_.OnExtract(); }
  void OnAnalyse();
  void ImportFromClipboard();
  void ImportFromFile();
  void OnHistory();
  void OnImportFromTable();

  // What the page holds, for the samples editor's wiring and for tests.
  const AnalysisRecord& editRecord() const { return edit_; }
  const std::vector<AnalysisRecord>& analyses() const { return analyses_; }
  int currentIndex() const { return current_; }
  int firstRow() const { return firstRow_; }
  bool modified() const { return modified_; }
  bool newRecordMode() const { return newRecord_; }
  std::optional<uint64_t> loadedSample() const { return sampleId_; }
  const DocumentStore& documents() const { return documents_.store(); }

  // A new analysis with documents attached holds work too.
  bool HasUnsavedChanges() const override {
    return !analyses_.empty() && (modified_ || (unsavedNew() && documents().count() > 0));
  }
  QString UnsavedQuestion() const override;

 signals:
  // "Из таблицы…" added rows: these samples, or analyses to them.
  void rowsImported(std::vector<uint64_t> sampleIds);

 public:
  bool SaveUnsavedChanges() override { return Save(); }
  void DropUnsavedChanges() override;

 private:
  enum class AddResult { kAdded, kAlreadyNew, kStopped };
  AddResult Add();
  // True when the row was written (or there was nothing to write).
  bool Save();
  // Reads the sample's analyses into the list (or, for users who may not
  // read them, whether it exists); false after telling the user why not.
  bool LoadFrom(uint64_t sampleId);
  // Whether the sample is stored; false after telling the user.
  bool SampleStillThere(uint64_t sampleId);
  // Asks the save question when something changed: false when the user
  // cancels or the save fails, so nothing moves on.
  bool SettleChanges();
  // A new analysis not yet saved lives only here: leaving it leaves nothing
  // behind, neither a row nor its waiting documents.
  bool unsavedNew() const { return newRecord_ && edit_.ID == 0; }
  void ForgetNewRecord();
  // The shown analysis's documents folder (a new one's waits apart).
  std::string DocumentsFolder() const;
  // Leaves the shown analysis for analyses_[index].
  void MoveTo(int index);
  // Checks the privilege and adds the analysis the import goes into; false
  // when the import must not go on.
  bool StartImport();
  void FinishImport();
  // The clipboard's whole text (UTF-8); empty when there is none.
  std::string ReadClipboardText();
  // "Анализ не реализован" onto the clipboard and into clip.txt.
  void PutAnalyseText();
  // Leaves new-record mode: the shown analysis is a stored one again.
  void EndNewRecord();

  void WriteDate(const DbDate& date);
  void ShowCurrentAnalysis();
  void ClearAnalysisFields();
  void DrawResultRows(bool withinCount);
  void WriteRows(const AnalysisRecord& a, int type, bool withinCount);
  void FillNavigator();
  void UpdateAnalysisControlsVisibility();
  void SetCaption(bool newRecord);
  std::optional<uint64_t> SampleForAdd();
  void RemoveCurrentFromList();

  std::optional<uint64_t> sampleId_;  // the sample whose analyses the list holds
  std::vector<AnalysisRecord> analyses_;
  int current_ = 0;
  AnalysisRecord edit_;
  int firstRow_ = 0;
  bool modified_ = false;
  bool newRecord_ = false;
  bool justAdded_ = false;
  bool warningArmed_ = true;
  bool updating_ = false;
  // What the page wrote last into the date field and into each result
  // row, with the values they were written from: a final text equal to
  // one of them keeps that value.
  struct WrittenDate {
    std::string text;
    DbDate date;
  } dateWritten_;
  struct DrawnValue {
    std::string text;
    double value = NO_VALUE;
  };
  std::array<DrawnValue, kVisibleRows> drawn_;
  int32_t provisional_ = 0;  // names a new analysis's documents folder
  uint64_t retryId_ = 0;     // the ID a new analysis's interrupted first save may have stored
  DocumentsList documents_;
};

}  // namespace kovra
