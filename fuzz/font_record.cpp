// The 60-byte font record: any prefix of a file overlays the record without
// harm, and 60 bytes read and written again are the same 60 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "config/font_record.h"
#include "fuzz_check.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FontRecord r;
  size_t used = ReadFontRecord(bytes, r);
  fuzz::Check(used == std::min(size, kFontRecordSize), "reads at most 60 bytes");
  auto out = FontRecordBytes(r);
  fuzz::Check(std::memcmp(out.data(), data, used) == 0, "bytes read are written back", bytes);
  for (size_t i = used; i < kFontRecordSize; ++i) fuzz::Check(out[i] == 0, "unread fields keep their zero");
  std::string face = r.FaceName();
  fuzz::Check(face.size() <= kFaceNameSize && face.find('\0') == std::string::npos, "face up to its NUL", face);
  FontRecord again;
  ReadFontRecord(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), again);
  fuzz::Check(again == r, "record survives its bytes");
  return 0;
}
