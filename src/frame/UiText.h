#pragma once
// The one boundary between cp1251 records and the user interface's QString.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kovra {

QString FromCp(std::string_view cp1251);
// nullopt when the text holds a character cp1251 cannot hold.
std::optional<std::string> ToCp(const QString& text);
// For texts known to be representable (fixed texts, texts already checked).
std::string ToCpOrEmpty(const QString& text);

}  // namespace kovra
