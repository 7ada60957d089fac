/*
 * Turns a sample, its patient and its analyses into numbered text lines for a card, leaving the
 * drawing to the caller. The user's rights are checked first and decide whether there is more than
 * an ID and whether the name appears; the display mode then decides how many lines follow. The
 * sample block and the analysis block are built separately, each with its own numbering and each
 * reporting where the next part begins. Line numbers are therefore part of the result, and a line
 * added here must also move the reported end.
 */
#include "pages/results/card_logic.h"
#include "pages/shared/rights.h"

#include "config/cp1251.h"
#include "config/numbers.h"

namespace kovra {
namespace {

// dd.mm.yyyy, as the lists write dates.
std::string Date(const DbDate& d) { return FormatListDate(d); }

// dd.mm.yy for the birth date: the year keeps all its digits but needs only
// two, so an unknown date reads 00.00.00.
std::string BirthDate(const DbDate& d) {
  std::string text;
  AppendListDate(text, d, 2);
  return text;
}

bool SeesNames(RoleFlags role) { return May(role, Right::SeePersonalData); }

}  // namespace

std::vector<std::string> TextLines(const std::string& text) {
  // Starting with one empty string means empty text gives one line, and a closing line end leaves
  // an empty last one: "a\r\nb\n" gives "a", "b" and "".
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Skips the LF of a CR LF pair, which would otherwise add an empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

CardSampleText CardSampleLines(int mode, RoleFlags role, const SampleRecord& s, const PatientRecord& p,
                               const Configuration& cfg) {
  CardSampleText out;
  auto line = [&](int k, std::string text) { out.lines.push_back({k, std::move(text)}); };
  if (!May(role, Right::SeeSampleDetails)) {
    line(1, "ID=" + std::to_string(p.ID));
    out.b = 1;
    out.idOnly = true;
    return out;
  }
  // Index of the birth date line: 2 below a name, 1 without one. The later lines count from it, so
  // they close up when the name is hidden.
  int a = 1;
  if (SeesNames(role)) {
    line(1, p.LNAME + " " + p.FNAME + " " + p.MNAME);
    a = 2;
  }
  const std::string birth = SeesNames(role)
                                ? Cp("Д.р.: ") + BirthDate(p.BDATE)
                                : std::string();
  const std::string type = Cp("Тип:") + cfg.ShortName(SampleTypeShort, SampleTypeShort, s.TYPE);
  const std::string source = Cp("Источник:") + cfg.ShortName(SampleSourceTypeShort, SampleSourceTypeShort, s.SOURCETYPE);
  const std::string form = cfg.ShortName(SampleStorageFormTypeShort, SampleStorageFormTypeShort, s.SFORM);
  const std::string storage =
      Cp("Усл.хр:") + cfg.ShortName(SampleLocationTypeShort, SampleLocationTypeShort, s.LOCTYPE) + Cp(";Ф.хр:") + form;
  const std::string sampleId = Cp("IDобразца=") + std::to_string(s.ID);
  const std::string status = Cp("Статус:") + cfg.ShortName(PatientStatusShort, PatientStatusShort, p.CUR_STATUS) +
                             ";" + Date(p.ST_DATE);
  line(a, birth);
  switch (mode) {
    case kCardFull: {
      line(a + 1, Cp("IDпациента=") + std::to_string(p.ID));
      line(a + 2, type);
      line(a + 3, source);
      line(a + 4, storage);
      line(a + 5, sampleId);
      line(a + 6, cfg.ShortName(DiagnosisShort, Diagnosis, p.DIAG) + "," + Date(p.DIAG_DATE));
      line(a + 7, status);
      line(a + 8, Cp("Д.забора: ") + Date(s.SDATE));
      int k = a + 8;
      for (const std::string* text : {&s.DESCR, &s.LOCDESCR}) {
        if (text->empty()) continue;
        out.thinAt.push_back(k);
        for (const std::string& l : TextLines(*text)) line(++k, l);
        out.thinAt.push_back(k);
      }
      out.b = k + 1;
      break;
    }
    case kCardMedium:
      line(a + 1, type);
      line(a + 2, source);
      line(a + 3, storage);
      line(a + 4, Cp("Ф.хр:") + form);
      line(a + 5, sampleId);
      line(a + 6, status);
      out.b = a + 7;
      break;
    // Any mode other than full and medium gets the brief card.
    default:
      line(a + 1, type);
      line(a + 2, sampleId);
      line(a + 3, status);
      out.b = a + 4;
      break;
  }
  return out;
}

CardAnalysisText CardAnalysisLines(int mode, const AnalysisRecord& q, const Configuration& cfg) {
  CardAnalysisText out;
  out.lines.push_back({1, Cp("IDанализа=") + std::to_string(q.ID)});
  out.lines.push_back({2, Cp("Тип:") + cfg.ShortName(AnalysisTypeShort, AnalysisTypeShort, q.TYPE) + "; " + Date(q.ADATE)});
  out.d = 3;
  if ((mode == kCardFull || mode == kCardMedium) && !q.DESCR.empty()) {
    out.thinAt.push_back(2);
    for (const std::string& l : TextLines(q.DESCR)) out.lines.push_back({out.d++, l});
    out.thinAt.push_back(out.d - 1);
  }
  return out;
}

CardResult CardResultRow(const AnalysisRecord& q, int index) {
  CardResult r;
  r.label = std::to_string(index + 1) + ":";
  // An index outside the results keeps its label but has no value, so RES is not read out of
  // bounds.
  if (index < 0 || index >= kResultCount) return r;
  const double v = q.RES[static_cast<size_t>(index)];
  // NaN fails both range comparisons and so counts as no value.
  r.hasValue = !(v == NO_VALUE) && v > -1e30 && v < 1e30;
  if (r.hasValue) r.value = FormatG(v);
  return r;
}

std::string CardSelectorText(int index, int count, uint64_t id) {
  if (count <= 0) return {};
  // Only the low 32 bits of the ID are kept: index 0 of 3 with ID 4294967295 reads "1/3 -1".
  return std::to_string(index + 1) + "/" + std::to_string(count) + " " +
         std::to_string(static_cast<int32_t>(static_cast<uint32_t>(id)));
}

}  // namespace kovra
