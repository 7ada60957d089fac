/*
 * Moves every sample stored at a place, and at the places below it, to another place the user
 * picks in a modal tree. A right click on a tree item gives the source path. MoveContents then
 * settles the page's unsaved work, asks for the target, has ReadMovePlan turn the stored counts
 * into a plan, asks for confirmation and saves. Each step can end the chain with nullopt, and the
 * `moved` callback runs only when a plan comes back from a finished save.
 */
#include "pages/locations/ContentsMove.h"

#include <QTreeWidgetItem>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "db/login_context.h"
#include "frame/SaveWork.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/UiText.h"
#include "frame/UnsavedWork.h"
#include "pages/locations/move_plan.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

using D = WCD_MoveTarget;

const ControlSpec kControls[] = {
    {D::kTitle, Kind::Label, "", {7, 4, 186, 18}},
    {D::kTree, Kind::Custom, "", {7, 24, 186, 150}, kNoAnchor, kNone, &MakeLocationTree},
    {D::kOk, Kind::DefButton, "OK", {81, 180, 54, 14}},
    {D::kCancel, Kind::Button, "Отмена", {139, 180, 54, 14}},
};
const WindowTemplate kTemplate{153, "Переместить содержимое", 200, 200, kControls};
const Event<D> kEvents[] = {
    {D::kOk, On::Clicked, &D::OnOk},
    {D::kCancel, On::Clicked, &D::reject},
};

constexpr char kMenuItem[] = "Переместить содержимое…";

// The path of an item: the texts from the root down to it.
std::string PathOfItem(const QTreeWidgetItem* item) {
  std::vector<std::string> texts;
  // Climbs from the item to the root, so each text goes in at the front to leave the root first.
  for (; item; item = item->parent()) texts.insert(texts.begin(), CWLocationTree::ItemText(item));
  return LocationPathOf(texts);
}

}  // namespace

WCD_MoveTarget::WCD_MoveTarget(QWidget* parent, const std::string& fromPath) : Dialog(parent, kTemplate) {
  ui.SetCaption(kTitle, QStringLiteral("Куда переместить образцы места\n%1").arg(FromCp(fromPath)));
  tree()->LoadLocations(AppConfig().dataFolder);
  tree()->setCurrentItem(tree()->root());
  tree()->expandAll();
  ui.Connect<D>(this, kEvents);
}

CWLocationTree* WCD_MoveTarget::tree() const { return ui.Get<CWLocationTree>(kTree); }

void WCD_MoveTarget::OnOk() {
  // Must be read before the dialog closes, because MoveContents takes the target from chosen()
  // once the dialog is accepted.
  chosen_ = tree()->SelectedLocationPath();
  accept();
}

std::optional<MovePlan> ReadMovePlan(QWidget* page, const std::string& fromPath, const std::string& to) {
  if (const auto refusal = MoveRefusal(fromPath, to)) {
    MessageBox(page, QString::fromStdString(*refusal));
    return std::nullopt;
  }
  MYSQL* c = UserConnection();
  std::vector<PlaceCount> stored;
  if (!c || SelectPlaceContents(c, fromPath, stored) != 0) {
    MessageBox(page, FailureText("Не удается прочитать, что хранится в этом месте"));
    return std::nullopt;
  }
  // The folder is read from disk again here, so the plan uses the places as they are now and not
  // as the tree widget loaded them.
  MovePlan plan =
      PlanMove(fromPath, to, stored, TreePaths(ReadLocationFolder(LocationsFolder(AppConfig().dataFolder))));
  if (plan.total == 0) {
    MessageBox(page, QStringLiteral("В месте\n%1\nи местах внутри него образцов нет.").arg(FromCp(fromPath)));
    return std::nullopt;
  }
  return plan;
}

std::optional<MovePlan> MoveContents(QWidget* page, const std::string& fromPath) {
  // A page that is not an UnsavedWork has nothing to settle and goes straight on. Otherwise this
  // comes before the target is asked, so a refusal costs the user no further questions.
  if (auto* work = dynamic_cast<UnsavedWork*>(page); work && !MayEnd(SettleUnsavedWork(page, *work))) return std::nullopt;
  WCD_MoveTarget target(page, fromPath);
  if (RunModal(target) != QDialog::Accepted) return std::nullopt;
  const auto plan = ReadMovePlan(page, fromPath, target.chosen());
  if (!plan) return std::nullopt;
  if (MessageBox(page, QString::fromStdString(MoveQuestion(*plan)), MsgButtons::OkCancel) != IDOK) return std::nullopt;
  // The plan was read before the question, so the stored contents may differ by now. That case has
  // its own result code and message, apart from other failures.
  const int rc = RunSave(page, [&](MYSQL* c) { return MovePlaceContents(c, fromPath, plan->moves); });
  if (rc == kContentsChanged) {
    MessageBox(page, QStringLiteral("Пока шел вопрос, содержимое места изменилось.\nНичего не перемещено; "
                                    "повторите перемещение."));
    return std::nullopt;
  }
  if (rc != 0) {
    MessageBox(page, FailureText("Не удается переместить образцы.\nНи один образец не перемещен"));
    return std::nullopt;
  }
  return plan;
}

void OfferContentsMove(CWLocationTree* tree, QWidget* page, std::function<void(const MovePlan&)> moved) {
  // Without the right the tree keeps its own menu policy and nothing is connected.
  if (!May(Login().currentUser.ROLE, Right::MoveSample)) return;
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // `page` is the context object, so the connection ends with the page and the captured pointer is
  // not used after it is gone.
  QObject::connect(tree, &QWidget::customContextMenuRequested, page, [tree, page, moved](const QPoint& at) {
    const QTreeWidgetItem* item = tree->itemAt(at);
    if (!item) return;
    const std::string from = PathOfItem(item);
    // The menu has one entry, at index 0; another result means it was not chosen.
    if (PopupMenu(page, tree->viewport()->mapToGlobal(at), {QString::fromUtf8(kMenuItem)}) != 0) return;
    if (const auto plan = MoveContents(page, from); plan && moved) moved(*plan);
  });
}

}  // namespace kovra
