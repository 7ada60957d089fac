#pragma once
// The analysis search page ("Поиск анализов", "Поиск2 анализов"): type,
// date and description of an analysis and bounds for any of its 200
// results; ">>>" opens the samples with matching analyses in a results
// window. The second instance answers the results windows' "Выборка по
// поиску2 анализов".
#include <optional>
#include <vector>

#include "db/filters.h"
#include "frame/Windows.h"
#include "frame/Wiring.h"
#include "pages/results/WCDSamplesShow.h"

namespace kovra {

// The controls of the analysis search pages, by name.
namespace analysis_search_ids {
enum : int {
  kBySamples = 1017, kType = 1002, kNames = 1020, kFirstName = 1029, kLower = 1039, kUpper = 1050, kClearRow = 1064,
  kScroll = 1148, kDateLabel = 1075, kDate = 1076, kDescrLabel = 1077, kDescr = 1078, kStar = 1159,
  kAllAnalyses = 1021, kHiddenX = 1080, kClear = 1018, kSearch = 1019,
};
}  // namespace analysis_search_ids

class WCDMain2_AnalysisSearch : public Page {
  Q_OBJECT
 public:
  static constexpr int kRows = 11;
  static constexpr int kLastFirstRow = kResultCount - kRows;  // 189

  explicit WCDMain2_AnalysisSearch(QWidget* parent);

  // The samples of the "Поиск образцов" page (check box 1017); nullopt when
  // they could not be read. Wired by the main window.
  Ask<std::optional<std::vector<SampleRecord>>()> samplesPage{"Поиск образцов"};
  ResultsLinks results;

  // The criteria as the fields hold them, flags derived.
  AnalysisCriteria Criteria();
  // The answer to a results window's narrowing.
  std::optional<AnalysisNarrowing> Narrowing();
  int firstRow() const { return firstRow_; }
  // What ">>>" finds, as handed to the results window; nullopt when the
  // samples could not be read (the user has been told), empty when none met
  // the criteria (told too).
  std::optional<std::vector<SampleRecord>> FindSamples();

  void OnBoundChanged(int id);
  void OnFieldsChanged();
  void OnTypeChanged();
  void OnClearRow(int row);
  void OnScroll(ScrollAction action, int position);
  void OnClear();
  void OnSearch();

 private:
  void WriteGrid();
  void WritePage();
  // Marks the bounds and the date that the search will not use as meant.
  void MarkIgnored();

  AnalysisCriteria criteria_;
  int firstRow_ = 0;
  bool busy_ = false;
};

}  // namespace kovra
