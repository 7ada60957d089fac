#pragma once
// A window writing its own controls sets its flag for the scope, so that its
// handlers ignore the notices the writing sends (text changes fire also when
// the program sets a text).
#include <QScopedValueRollback>

namespace kovra {

class WriteGuard {
 public:
  explicit WriteGuard(bool& writing) : rollback_(writing, true) {}

 private:
  QScopedValueRollback<bool> rollback_;
};

}  // namespace kovra
