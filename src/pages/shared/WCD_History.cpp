#include "pages/shared/WCD_History.h"

#include <QScrollBar>

#include "config/configuration.h"
#include "controls/CWListCtrl.h"
#include "db/history.h"
#include "db/login_context.h"
#include "frame/UiText.h"

namespace kovra {
namespace {

QWidget* MakeList(QWidget* parent, const ControlSpec&) { return new CWListCtrl(parent); }

constexpr int32_t kFill = ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM;

const ControlSpec kControls[] = {
    {WCD_History::kStatus, Kind::Label, "", {7, 7, 546, 9}, ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT},
    {WCD_History::kList, Kind::Custom, "", {7, 19, 546, 254}, kFill, kNone, &MakeList},
    {WCD_History::kClose, Kind::DefButton, "Закрыть", {503, 279, 50, 14}, ANCHOR_RIGHT | ANCHOR_BOTTOM},
};
const WindowTemplate kTemplate{150, "История изменений", 560, 300, kControls};
const Event<WCD_History> kEvents[] = {{WCD_History::kClose, On::Clicked, &WCD_History::OnClose}};

const char* const kHeadings[] = {"Когда", "Кто", "Что", "Было", "Стало"};

}  // namespace

WCD_History::WCD_History(QWidget* parent, std::string table, std::string rowId) : Dialog(parent, kTemplate) {
  setWindowTitle(FromCp(HistoryTitle(table, rowId)));
  setSizeGripEnabled(true);
  CWListCtrl* l = list();
  for (int c = 0; c < 5; ++c) l->InsertColumn(c, QString::fromUtf8(kHeadings[c]), 0);

  std::vector<HistoryEntry> entries;
  read_ = SelectHistory(Login().connection.get(), table, rowId, entries) == 0;
  if (read_) lines_ = HistoryLines(entries, table, AppConfig());
  l->SetFormatter([this](int64_t row, int column) {
    const HistoryLine& h = lines_[static_cast<size_t>(row)];
    const std::string* texts[] = {&h.when, &h.who, &h.field, &h.before, &h.after};
    return *texts[column];
  });
  std::vector<ListRow> rows;
  for (size_t i = 0; i < lines_.size(); ++i) rows.push_back({static_cast<int64_t>(i), static_cast<int64_t>(i)});
  l->SetRows(std::move(rows));
  ui.SetCaption(kStatus, !read_            ? QStringLiteral("Не удается получить историю изменений")
                         : entries.empty() ? QStringLiteral("Изменений не записано")
                                           : QStringLiteral("Изменений: %1").arg(entries.size()));
  ui.Connect<WCD_History>(this, kEvents);
  ui.CaptureAnchors();
  OnSize();
}

CWListCtrl* WCD_History::list() const { return ui.Get<CWListCtrl>(kList); }

void WCD_History::OnSize() {
  CWListCtrl* l = list();
  int w = l->contentsRect().width();
  if (l->verticalScrollBar()->isVisible()) w -= l->verticalScrollBar()->width();
  const int widths[] = {w * 15 / 100, w * 21 / 100, w * 18 / 100, w * 23 / 100, w - w * 77 / 100};
  for (int c = 0; c < 5; ++c) l->setColumnWidth(c, widths[c]);
}

}  // namespace kovra
