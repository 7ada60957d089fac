#pragma once
// The tree of storage locations: a root "Все" with the Locations folder's
// hierarchy below it, loaded once. Besides the selection (the user's choice)
// one item can carry the drop highlight: the place a sample is stored at,
// drawn apart from the selection so that both can be seen.
#include <QTreeWidget>

#include <string>
#include <string_view>

#include "frame/WindowFrame.h"

namespace kovra {

class CWLocationTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CWLocationTree(QWidget* parent = nullptr);

  // Makes the Locations and pars folders when missing, then the root and the
  // items of Locations below it, replacing what the tree held. Without a
  // data folder (empty), the root alone.
  void LoadLocations(const std::string& dataFolder);
  // Appends the items of a folder below parent, recursively.
  void LoadLocationTree(const std::string& folder, QTreeWidgetItem* parent);

  QTreeWidgetItem* root() const { return topLevelItem(0); }
  // The item's text as cp1251.
  static std::string ItemText(const QTreeWidgetItem* item);

  // The path of the current item, "\" when there is none.
  std::string SelectedLocationPath() const;
  // Scrolls to the item a path names (as far as its components are found)
  // and gives it the drop highlight; the selection stays where it is,
  // except that an empty path selects the root as well.
  void ShowLocationPath(std::string_view path);
  QTreeWidgetItem* dropHighlight() const { return highlighted_; }

 private:
  void SetDropHighlight(QTreeWidgetItem* item);
  QTreeWidgetItem* highlighted_ = nullptr;
};

// Factory for templates.
QWidget* MakeLocationTree(QWidget* parent, const ControlSpec& control);

}  // namespace kovra
