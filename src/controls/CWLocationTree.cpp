/*
 * Fills a tree widget with the folder hierarchy of storage locations and translates between its
 * items and location paths. Loading builds the root and then hangs the nodes read from disk below
 * it. Each item carries its cp1251 bytes besides the displayed text, and both directions rely on
 * them: reading the selected path climbs from the current item to the root, while showing a path
 * descends from the root by comparing names.
 */
#include "controls/CWLocationTree.h"

#include <QHeaderView>

#include <vector>

#include "controls/location_paths.h"
#include "frame/UiText.h"

namespace kovra {
namespace {

// Keeping the bytes lets names be compared and joined into paths exactly, without converting the
// displayed text back.
constexpr int kBytesRole = Qt::UserRole;  // the item's text as cp1251

QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const std::string& cp1251) {
  auto* item = new QTreeWidgetItem(parent, QStringList{FromCp(cp1251)});
  item->setData(0, kBytesRole, QByteArray(cp1251.data(), static_cast<qsizetype>(cp1251.size())));
  return item;
}

void AppendNodes(QTreeWidgetItem* parent, const std::vector<LocationNode>& nodes) {
  for (const LocationNode& n : nodes) AppendNodes(NewItem(parent, n.name), n.children);
}

}  // namespace

CWLocationTree::CWLocationTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

std::string CWLocationTree::ItemText(const QTreeWidgetItem* item) {
  const QByteArray bytes = item->data(0, kBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CWLocationTree::LoadLocations(const std::string& dataFolder) {
  // clear() deletes the items, so the pointer is dropped first; otherwise the next
  // SetDropHighlight would write to a deleted item.
  highlighted_ = nullptr;
  clear();
  auto* top = new QTreeWidgetItem(QStringList{FromCp(kLocationRootText)});
  top->setData(0, kBytesRole, QByteArray(kLocationRootText.data(), static_cast<qsizetype>(kLocationRootText.size())));
  addTopLevelItem(top);
  // No data folder yet (a window built before the configuration was read): the root alone.
  if (!dataFolder.empty()) {
    EnsureLocationFolders(dataFolder);
    LoadLocationTree(LocationsFolder(dataFolder), top);
  }
  top->setExpanded(true);
}

void CWLocationTree::LoadLocationTree(const std::string& folder, QTreeWidgetItem* parent) {
  AppendNodes(parent, ReadLocationFolder(folder));
}

std::string CWLocationTree::SelectedLocationPath() const {
  std::vector<std::string> texts;
  // Climbing meets the deepest item first, so each text goes in at the front and the list starts
  // with the root. Without a current item the list is empty.
  for (const QTreeWidgetItem* item = currentItem(); item; item = item->parent())
    texts.insert(texts.begin(), ItemText(item));
  return LocationPathOf(texts);
}

void CWLocationTree::ShowLocationPath(std::string_view path) {
  QTreeWidgetItem* item = root();
  if (!item) return;
  const LocationSteps steps = StepsOfLocationPath(path);
  if (steps.kind == LocationSteps::kNothing) return;
  if (steps.kind == LocationSteps::kSelectRoot) setCurrentItem(item);
  // item advances only on a match, so it ends at the deepest one found: for A, B, C where B has no
  // child C, B is highlighted. If even A is missing, it is the root.
  for (const std::string& component : steps.components) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (ItemText(item->child(i)) == component) next = item->child(i);
    if (!next) break;
    item = next;
  }
  scrollToItem(item);
  SetDropHighlight(item);
}

// item must not be null, as it is used unchecked; the one caller passes the root or an item below
// it.
void CWLocationTree::SetDropHighlight(QTreeWidgetItem* item) {
  if (highlighted_ == item) return;
  if (highlighted_) {
    // Empty variants remove the item's own background and font, so it is drawn with the tree's
    // defaults again.
    highlighted_->setData(0, Qt::BackgroundRole, QVariant());
    highlighted_->setData(0, Qt::FontRole, QVariant());
  }
  highlighted_ = item;
  QFont bold = font();
  bold.setBold(true);
  item->setBackground(0, QColor(255, 226, 140));
  item->setFont(0, bold);
}

QWidget* MakeLocationTree(QWidget* parent, const ControlSpec&) { return new CWLocationTree(parent); }

}  // namespace kovra
