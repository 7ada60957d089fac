#pragma once
// A sample card in a results window: it paints one sample of the window's
// set, its patient and one analysis with result rows from the window's
// shared scroll position, and steps through samples and analyses with its
// two pairs of arrows. The close box removes it.
#include <QRect>
#include <QStaticText>

#include <string>
#include <vector>

#include "db/records.h"
#include "frame/Windows.h"
#include "pages/results/card_logic.h"

namespace kovra {

class WCDSamplesShow;

// The controls of a sample card, by name.
namespace card_ids {
enum : int {
  kPrevSample = 1081, kSampleText = 1010, kNextSample = 1080,
  kPrevAnalysis = 1083, kAnalysisText = 1011, kNextAnalysis = 1082, kHidden2 = 1002,
};
}  // namespace card_ids

class WCDSample : public Page {
  Q_OBJECT
 public:
  WCDSample(WCDSamplesShow* window, QWidget* parent);

  int sampleIndex() const { return sampleIndex_; }
  int analysisIndex() const { return analysisIndex_; }
  QRect closeBox() const { return closeBox_; }
  // The line height: never below the height of either font, so lines of
  // the common font never overlap.
  int LineHeight() const;

  void OnPrevSample();
  void OnNextSample();
  void OnPrevAnalysis();
  void OnNextAnalysis();
  void UpdateSelectors();
  // Shows this sample at this analysis (clamped as the arrows clamp).
  void Show(int sampleIndex, int analysisIndex);
  // The shown sample's texts changed (its place moved): paint them anew.
  void TextsChanged();
  // The history menu of a right click at a global position.
  void ShowHistoryMenu(const QPoint& at);

  // The texts of the last paint, top to bottom (cp1251): what the user sees.
  const std::vector<std::string>& shownTexts() const { return shown_; }

 protected:
  void OnSize() override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  struct Line {
    int index;
    QStaticText text;   // laid out once
    std::string bytes;  // cp1251
  };
  struct Texts {
    int sampleIndex = -1, analysisIndex = -2, mode = -1;
    CardSampleText sampleLines;
    CardAnalysisText analysisLines;
    std::vector<Line> sample, analysis;
  };
  void Step(int& index, int delta, int count);
  void PlaceBottomRow(int top);
  int MeasureLineHeight() const;
  Texts& TextsFor(const SampleRecord& sample, int analysisIndex);

  WCDSamplesShow* window_;
  int sampleIndex_ = 0;
  int analysisIndex_ = 0;
  QRect closeBox_;
  int lineHeight_ = 0;
  Texts texts_;
  std::vector<std::string> shown_;
};

}  // namespace kovra
