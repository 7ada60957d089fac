#pragma once
// Fields refuse characters that code page 1251 cannot hold, saying so where
// the user types; such a character is never turned into "?".
#include <QString>

class QLineEdit;
class QWidget;

namespace kovra {

// Installs the refusal on a single-line edit.
void GuardCp1251(QLineEdit* edit);

// True when text holds a character cp1251 cannot hold; the field then shows
// why (a tool tip, and the property "kovraRefused" for tests).
bool RefuseNonCp1251(QWidget* field, const QString& text);

}  // namespace kovra
