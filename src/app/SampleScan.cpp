#include "app/SampleScan.h"

#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/LongRead.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "frame/messages.h"
#include "pages/labels/sample_code.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"

namespace kovra {
namespace {

// The sample with its analyses; nullopt after telling the user why not.
std::optional<SampleRecord> ReadScanned(WCDMain& main, uint64_t id, const QString& shown) {
  const SampleFilter f = SampleIdFilter(id);
  std::vector<SampleRecord> found;
  int count = 0;
  const ReadOutcome read = ReadOnService(&main, QStringLiteral("Поиск образца…"), msg::kNoAnalysisData,
                                         [&](MYSQL* c) { return SelectSamples(f, c, found, count); });
  if (read != ReadOutcome::kDone) return std::nullopt;
  if (found.empty()) {
    MessageBox(&main, QStringLiteral("Образец с кодом %1 не найден.").arg(shown));
    return std::nullopt;
  }
  return std::move(found.front());
}

}  // namespace

bool OpenScannedSample(WCDMain& main, const std::string& code) {
  // A stray paste can be long: the message shows its start.
  constexpr int kShown = 40;
  QString shown = FromCp(code).trimmed();
  if (shown.size() > kShown) shown = shown.left(kShown) + QStringLiteral("…");
  const auto id = ParseSampleCode(code);
  if (!id) {
    MessageBox(&main, QStringLiteral("«%1» — не код образца.\nКод образца: %2 и номер образца, например %3.")
                          .arg(shown, QString::fromUtf8(kSampleCodePrefix.data(), kSampleCodePrefix.size()),
                               QString::fromStdString(SampleCode(12))));
    return false;
  }
  auto* editor = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  const ScanTarget target = ScanTargetFor(Login().currentUser.ROLE, editor != nullptr);
  if (target == ScanTarget::kNone) {
    MessageBox(&main, QStringLiteral("Данному пользователю запрещено просматривать образцы."));
    return false;
  }
  std::optional<SampleRecord> sample = ReadScanned(main, *id, shown);
  if (!sample) return false;
  if (target == ScanTarget::kEditor) {
    // The editor asks about its own unsaved work first.
    main.SelectPage(PageId::SamplesEdit);
    return editor->OpenSample(sample->ID, sample->PATID);
  }
  // A card in a results window of its own, owned by the sample search page
  // as its other results windows are.
  auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
  auto* window = new WCDSamplesShow(search, {std::move(*sample)}, search->results);
  window->Open();
  return true;
}

}  // namespace kovra
