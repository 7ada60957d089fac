/*
 * Converts both ways through UTF-8; ToCpOrEmpty turns a text that cannot be converted into an
 * empty one.
 */
#include "frame/UiText.h"

#include "config/cp1251.h"

namespace kovra {

QString FromCp(std::string_view cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

std::optional<std::string> ToCp(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

std::string ToCpOrEmpty(const QString& text) { return ToCp(text).value_or(std::string()); }

}  // namespace kovra
