/*
 * Refuses text that code page 1251 cannot hold: a validator on a line edit passes the candidate
 * text to a shared check, which names the first offending character in a tool tip on the field.
 */
#include "frame/Cp1251Guard.h"

#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include "config/cp1251.h"

namespace kovra {
namespace {

class Cp1251Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // The parent is the edit itself, so the tip appears under it; Invalid makes the edit drop the
    // change.
    return RefuseNonCp1251(qobject_cast<QWidget*>(parent()), input) ? Invalid : Acceptable;
  }
};

}  // namespace

bool RefuseNonCp1251(QWidget* field, const QString& text) {
  const std::string bad = FirstNonCp1251(text.toStdString());
  if (bad.empty()) return false;
  const QString msg = QStringLiteral("Символ «%1» нельзя сохранить: база данных хранит тексты в "
                                     "кодировке Windows-1251.")
                          .arg(QString::fromStdString(bad));
  if (field) {
    field->setProperty("kovraRefused", msg);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), msg, field);
  }
  return true;
}

void GuardCp1251(QLineEdit* edit) { edit->setValidator(new Cp1251Validator(edit)); }

}  // namespace kovra
