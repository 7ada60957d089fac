/*
 * Converts a font description to and from a fixed byte layout and moves that layout to and from
 * disk. FontRecordBytes sets the offsets and ReadFontRecord mirrors them, so a field moved in one
 * must move in the other. Reading is an overlay on the caller's record, so what the caller put
 * there beforehand serves as the defaults.
 */
#include "config/font_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kovra {
namespace {

// Shifting an unsigned copy gives the same bytes on any host: -12 is stored as F4 FF FF FF.
void PutInt(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{p[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string FontRecord::FaceName() const {
  const auto end = std::find(faceName.begin(), faceName.end(), '\0');
  return std::string(faceName.begin(), end);
}

void FontRecord::SetFaceName(std::string_view cp1251) {
  faceName.fill('\0');
  // One byte less than the field, so the zero fill above always leaves a terminator: a 40-byte
  // name keeps 31 bytes.
  const size_t n = std::min(cp1251.size(), kFaceNameSize - 1);
  std::copy_n(cp1251.begin(), n, faceName.begin());
}

std::array<uint8_t, kFontRecordSize> FontRecordBytes(const FontRecord& r) {
  std::array<uint8_t, kFontRecordSize> b{};
  PutInt(&b[0], r.height);
  PutInt(&b[4], r.width);
  PutInt(&b[8], r.escapement);
  PutInt(&b[12], r.orientation);
  PutInt(&b[16], r.weight);
  b[20] = r.italic;
  b[21] = r.underline;
  b[22] = r.strikeOut;
  b[23] = r.charSet;
  b[24] = r.outPrecision;
  b[25] = r.clipPrecision;
  b[26] = r.quality;
  b[27] = r.pitchAndFamily;
  std::memcpy(&b[28], r.faceName.data(), kFaceNameSize);
  return b;
}

size_t ReadFontRecord(std::string_view data, FontRecord& r) {
  // Starting from the record's own bytes keeps what the data does not reach: 22 bytes replace the
  // five integers, italic and underline. A cut inside an integer replaces only its low bytes.
  auto b = FontRecordBytes(r);
  const size_t n = std::min(data.size(), kFontRecordSize);
  std::memcpy(b.data(), data.data(), n);
  r.height = GetInt(&b[0]);
  r.width = GetInt(&b[4]);
  r.escapement = GetInt(&b[8]);
  r.orientation = GetInt(&b[12]);
  r.weight = GetInt(&b[16]);
  r.italic = b[20];
  r.underline = b[21];
  r.strikeOut = b[22];
  r.charSet = b[23];
  r.outPrecision = b[24];
  r.clipPrecision = b[25];
  r.quality = b[26];
  r.pitchAndFamily = b[27];
  std::memcpy(r.faceName.data(), &b[28], kFaceNameSize);
  return n;
}

long ReadFontRecordFile(const std::string& path, FontRecord& record) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return -1;
  char buf[kFontRecordSize];
  const size_t n = std::fread(buf, 1, sizeof buf, f.get());
  // A short file is no error: the count tells the caller, and an empty file gives 0 and leaves the
  // record unchanged.
  return static_cast<long>(ReadFontRecord(std::string_view(buf, n), record));
}

FontWriteResult WriteFontRecordFile(const std::string& path, const FontRecord& record) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return FontWriteResult::kCannotOpen;
  const auto bytes = FontRecordBytes(record);
  const size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  // A full disk may only show when the buffer is flushed.
  const bool flushed = std::fflush(f.get()) == 0;
  if (n == 0 || !flushed) return FontWriteResult::kNothingWritten;
  return FontWriteResult::kOk;
}

}  // namespace kovra
