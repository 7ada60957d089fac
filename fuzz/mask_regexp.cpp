// MaskToRegexp against the server's regular-expression library, PCRE2, used
// here as a library: every mask gives a valid pattern, and the pattern takes
// the texts MaskMatch takes. The server matches with DOTALL (the session's
// default_regex_flags) and with its collation's case rules; here both sides
// see texts already folded by the client's table, and without folding only
// ASCII texts are compared, where PCRE2's own folding is the client's.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config/cp1251.h"
#include "controls/matching.h"
#include "db/connection.h"
#include "fuzz_check.h"
#include "mask_split.h"

using namespace kovra;

namespace {

struct Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};
struct MatchData {
  pcre2_match_data* data = nullptr;
  ~MatchData() { pcre2_match_data_free(data); }
};

// 1 matches, 0 does not. Giving up (the match limit) is a finding: the
// server would then match nothing.
int PcreMatches(const std::string& pattern, std::string_view text, uint32_t options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code re;
  re.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                          nullptr);
  if (!re.code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    fuzz::Broken(reinterpret_cast<const char*>(message), pattern);
  }
  MatchData md;
  md.data = pcre2_match_data_create_from_pattern(re.code, nullptr);
  int rc = pcre2_match(re.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md.data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return 0;
  fuzz::Check(rc > 0, "PCRE2 matches without error or giving up", pattern);
  return 1;
}

bool Ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [maskView, textView] = fuzz::SplitMaskAndText(data, size);
  if (maskView.size() > 1000 || textView.size() > 1000) return 0;
  std::string mask(maskView), text(textView);
  const bool client = MaskMatch(text, mask);

  std::string lowerMask = mask, lowerText = text;
  ToLowerCp1251(lowerMask);
  ToLowerCp1251(lowerText);
  int folded = PcreMatches(MaskToRegexp(lowerMask), lowerText, PCRE2_DOTALL);
  fuzz::Check((folded == 1) == client, "the pattern takes what MaskMatch takes", mask + '\0' + text);

  int caseless = PcreMatches(MaskToRegexp(mask), text, PCRE2_DOTALL | PCRE2_CASELESS);
  if (Ascii(mask) && Ascii(text))
    fuzz::Check((caseless == 1) == client, "caseless on ASCII as MaskMatch", mask + '\0' + text);
  return 0;
}
