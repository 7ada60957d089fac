#pragma once
// "Переместить содержимое…" in a location tree's context menu: every sample
// stored at the place and below it goes to another place the user picks,
// after a question that says how many, from where to where, and where
// those go whose places the target lacks. One transaction on the user's
// own connection; a cancel or a failure leaves every sample where it was.
#include <functional>
#include <optional>
#include <string>

#include "frame/Windows.h"
#include "pages/locations/move_plan.h"

namespace kovra {

class CWLocationTree;

// The place to move to: the tree of places, "OK" and "Отмена".
class WCD_MoveTarget : public Dialog {
  Q_OBJECT
 public:
  enum : int { kOk = 1, kCancel = 2, kTitle = 1001, kTree = 1002 };
  WCD_MoveTarget(QWidget* parent, const std::string& fromPath);
  CWLocationTree* tree() const;
  // The chosen place's path (cp1251).
  const std::string& chosen() const { return chosen_; }
  void OnOk();

 private:
  std::string chosen_;
};

// Offers the move on the tree's places for roles that may change a
// sample's place. `page` settles its unsaved work first and owns the
// questions; `moved` runs after a move, with what moved where.
void OfferContentsMove(CWLocationTree* tree, QWidget* page, std::function<void(const MovePlan&)> moved);

// What moving the contents of `fromPath` to `to` would do; nullopt after
// telling the user why nothing can move (a refused target, a failed read,
// an empty place).
std::optional<MovePlan> ReadMovePlan(QWidget* page, const std::string& fromPath, const std::string& to);

// The move of the contents of `fromPath`: unsaved work settled, the target
// asked, the question, the move; what moved where, nullopt when nothing did.
std::optional<MovePlan> MoveContents(QWidget* page, const std::string& fromPath);

}  // namespace kovra
