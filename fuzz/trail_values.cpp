// The audit trail's JSON objects as the history reads them: anything is
// either refused with nothing kept, or read into fields that, written back
// the way the server writes them, read again as the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "db/history.h"
#include "fuzz_check.h"

using namespace kovra;

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  TrailValues values = {{"stale", "x"}};
  if (!ParseTrailValues(json, values)) {
    fuzz::Check(values.empty(), "a refused object keeps nothing", json);
    return 0;
  }
  std::string again = "{";
  for (size_t i = 0; i < values.size(); ++i)
    again += (i ? ", " : "") + Quoted(values[i].column) + ": " + Quoted(values[i].value);
  again += "}";
  TrailValues back;
  fuzz::Check(ParseTrailValues(again, back), "what was read, written back, reads", again);
  fuzz::Check(back == values, "and reads the same", again);
  return 0;
}
