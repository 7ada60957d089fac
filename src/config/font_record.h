#pragma once
// The stored font description: a 60-byte little-endian LOGFONTA record, the
// only content of pars/DefaultLogFont.bin.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

constexpr size_t kFontRecordSize = 60;
constexpr size_t kFaceNameSize = 32;

struct FontRecord {
  int32_t height = 0;       // < 0: character height in pixels; > 0: cell height; 0: default
  int32_t width = 0;        // average character width, 0: default
  int32_t escapement = 0;   // tenths of a degree
  int32_t orientation = 0;
  int32_t weight = 0;       // 0 default, 400 normal, 700 bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;      // 204 Cyrillic, 1 default
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::array<char, kFaceNameSize> faceName{};  // cp1251, NUL-terminated; bytes after the NUL kept

  // The face up to its NUL (all 32 bytes when there is none).
  std::string FaceName() const;
  // At most 31 bytes, the rest of the field zero.
  void SetFaceName(std::string_view cp1251);

  bool operator==(const FontRecord&) const = default;
};

inline constexpr uint8_t kCyrillicCharset = 204;
inline constexpr uint8_t kDefaultCharset = 1;

std::array<uint8_t, kFontRecordSize> FontRecordBytes(const FontRecord& record);

// Overlays the record with the first bytes of data (at most 60); fields the
// data does not reach keep their values. Returns how many bytes were used.
size_t ReadFontRecord(std::string_view data, FontRecord& record);

// As ReadFontRecord from a file; -1 when the file cannot be opened.
long ReadFontRecordFile(const std::string& path, FontRecord& record);

enum class FontWriteResult { kOk, kCannotOpen, kNothingWritten };

// Creates or truncates the file and writes the 60 bytes.
FontWriteResult WriteFontRecordFile(const std::string& path, const FontRecord& record);

}  // namespace kovra
