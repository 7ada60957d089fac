/*
 * Shows the change history of one row in a modal dialog. The constructor does all the work: it
 * reads the entries once, turns them into lines_ and gives the list a formatter that looks its
 * texts up there. Nothing is read again later, so the dialog shows the state at its opening.
 */
#include "pages/shared/WCD_History.h"

#include "config/configuration.h"
#include "controls/CWListCtrl.h"
#include "db/history.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"

namespace kovra {
namespace {

const ControlSpec kControls[] = {
    {WCD_History::kStatus, Kind::Label, "", {7, 7, 546, 9}, ANCHOR_TOP | kAnchorAcross},
    {WCD_History::kList, Kind::Custom, "", {7, 19, 546, 254}, kAnchorFill, kNone, &CWListCtrl::Make},
    {WCD_History::kClose, Kind::DefButton, "Закрыть", {503, 279, 50, 14}, kAnchorBottomRight},
};
const WindowTemplate kTemplate{150, "История изменений", 560, 300, kControls};
const Event<WCD_History> kEvents[] = {{WCD_History::kClose, On::Clicked, &WCD_History::OnClose}};

// The order must match the `texts` array in the formatter below. The widths add up to 100.
const std::vector<ListColumn> kColumns = {{"Когда", 15}, {"Кто", 21}, {"Что", 18}, {"Было", 23}, {"Стало", 23}};

}  // namespace

WCD_History::WCD_History(QWidget* parent, std::string table, std::string rowId) : Dialog(parent, kTemplate) {
  setWindowTitle(FromCp(HistoryTitle(table, rowId)));
  setSizeGripEnabled(true);
  CWListCtrl* l = list();
  l->SetColumns(kColumns);
  ui.SetAccessibleName(kList, windowTitle());

  std::vector<HistoryEntry> entries;
  MYSQL* c = UserConnection();
  // Without a connection, or when the query fails, lines_ stays empty; read_ then tells this case
  // from a history with no changes.
  read_ = c && SelectHistory(c, table, rowId, entries) == 0;
  if (read_) lines_ = HistoryLines(entries, table, AppConfig());
  // The row number is an index into lines_ and is not checked, so lines_ must not shrink while the
  // list has its rows.
  l->SetFormatter([this](int64_t row, int column) {
    const HistoryLine& h = lines_[static_cast<size_t>(row)];
    const std::string* texts[] = {&h.when, &h.who, &h.field, &h.before, &h.after};
    return *texts[column];
  });
  std::vector<ListRow> rows;
  for (size_t i = 0; i < lines_.size(); ++i) rows.push_back({static_cast<int64_t>(i), static_cast<int64_t>(i)});
  l->SetRows(std::move(rows));
  // The count is of the entries read, not of the lines made from them.
  ui.SetCaption(kStatus, !read_            ? QStringLiteral("Не удается получить историю изменений")
                         : entries.empty() ? QStringLiteral("Изменений не записано")
                                           : QStringLiteral("Изменений: %1").arg(entries.size()));
  ui.Connect<WCD_History>(this, kEvents);
  ui.CaptureAnchors();
}

CWListCtrl* WCD_History::list() const { return ui.Get<CWListCtrl>(kList); }


void ShowHistory(QWidget* parent, const std::string& table, uint64_t id) {
  // The constructor takes the ID as text because a user's row is named by login.
  WCD_History history(parent, table, std::to_string(id));
  RunModal(history);
}

}  // namespace kovra
