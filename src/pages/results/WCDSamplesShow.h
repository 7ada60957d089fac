#pragma once
// A results window: found samples side by side as sample cards, narrowed
// again by the second search pages, written to a text report. Modeless;
// several may be open; each is owned by its opener and closes with it.
#include <QFont>

#include <cstdint>
#include <optional>
#include <vector>

#include "config/font_record.h"
#include "db/filters.h"
#include "db/records.h"
#include "frame/Windows.h"
#include "frame/Wiring.h"
#include "pages/locations/move_plan.h"
#include "pages/results/plot_logic.h"

namespace kovra {

class WCDSample;

// What "Поиск2 образцов" answers: its sample criteria and the IDs of the
// patients its list holds after a refresh; nullopt when it could not read
// them (it has said why).
struct SampleNarrowing {
  SampleFilter samples;
  std::vector<uint64_t> patientIds;
};
// What "Поиск2 анализов" answers: its criteria, flags derived, and whether
// every analysis of a kept sample is to be shown (check box 1021).
struct AnalysisNarrowing {
  AnalysisCriteria criteria;
  bool allAnalyses = false;
};

// The questions a results window asks, wired by the main window and handed
// from window to window.
struct ResultsLinks {
  Ask<std::optional<SampleNarrowing>()> samples2{"Поиск2 образцов"};
  Ask<std::optional<AnalysisNarrowing>()> analyses2{"Поиск2 анализов"};
  const FontRecord* commonFont = nullptr;  // the main window's, for the cards
};

// The controls of a results window, by name.
namespace results_ids {
enum : int {
  kExit = 1, kCancel = 2, kBySamples = 1002, kByAnalyses = 1003, kToFile = 1018, kToTable = 1019, kPlot = 1020,
  kScroll = 1148, kPlus = 1005, kMode = 1017, kTestWidth = 1006, kLabels = 1021,
};
}  // namespace results_ids

class WCDSamplesShow : public ModelessWindow {
  Q_OBJECT
 public:
  static constexpr int kMaxCards = 100;
  static constexpr int kScrollPositions = 200;

  // Keeps the samples (a search hands over its own, not a copy) and reads
  // their patients.
  WCDSamplesShow(QWidget* owner, std::vector<SampleRecord> samples, const ResultsLinks& links);

  // What the cards read.
  const std::vector<SampleRecord>& samples() const { return samples_; }
  // The types its analyses hold and their last result with a value, for its plots.
  const std::vector<ValuedResults>& valuedResults() const { return valued_; }
  const PatientRecord& patientOf(int sampleIndex) const { return patients_[static_cast<size_t>(sampleIndex)]; }
  int displayMode() const { return displayMode_; }
  int scrollPosition() const { return scrollPosition_; }
  const std::vector<WCDSample*>& cards() const { return cards_; }
  const QFont& cardFont() const { return cardFont_; }
  // Removes a card from the list (the close box); false when it is not in it.
  bool RemoveCard(WCDSample* card);
  void LayoutCards();
  // The first card shows this sample at this analysis, and the window comes
  // to the front (a click in its plot).
  void ShowInFirstCard(int sampleIndex, int analysisIndex);

  // The result bounds of the analysis searches that produced the window,
  // drawn in its plots.
  const SearchBounds& searchBounds() const { return bounds_; }
  void SetSearchBounds(const SearchBounds& bounds) { bounds_ = bounds; }

  void OnAddCard();
  void OnScroll(ScrollAction action, int position);
  void OnDisplayMode();
  void OnNarrowBySamples();
  void OnNarrowByAnalyses();
  void OnWriteReport();
  void OnWriteTable();
  void OnPlot();
  void OnLabels();
  // A move of a place's contents took some of its samples elsewhere.
  void PlacesMoved(const MovePlan& plan);
  void OnExit();

 protected:
  void OnSize() override;

 private:
  void OpenNarrowed(std::vector<SampleRecord> kept, const SearchBounds& bounds);
  QRect CardArea() const;
  void Repaint();

  std::vector<SampleRecord> samples_;
  std::vector<ValuedResults> valued_;
  std::vector<PatientRecord> patients_;
  std::vector<WCDSample*> cards_;
  int displayMode_ = 1;
  int scrollPosition_ = 0;
  SearchBounds bounds_;
  QFont cardFont_;
  const ResultsLinks& links_;
};

}  // namespace kovra
