// The column-access layer: a binary read's typed buffers read exactly as the
// text protocol's text of the same value.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/row.h"

namespace kovra {
namespace {

// One value as the text protocol sends it and as a binary read fetches it.
struct Value {
  // Empty for SQL NULL; the cell then has isNull set.
  std::optional<std::string> text;
  BinaryCell cell;
};

// Both forms are built from the same number, so a difference found later comes from reading, not
// from the test data.
Value Signed(int64_t v) {
  Value x{std::to_string(v), {}};
  x.cell.kind = ColumnKind::Integer;
  x.cell.value.integer = v;
  return x;
}

Value Unsigned(uint64_t v) {
  Value x{std::to_string(v), {}};
  x.cell.kind = ColumnKind::Integer;
  x.cell.isUnsigned = true;
  x.cell.value.uinteger = v;
  return x;
}

Value Real(double v) {
  char buf[32];
  // to_chars writes no terminator, so r.ptr marks the end. The shortest text that reads back as
  // the same double has at most 24 characters, which fits the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // the server's shortest exact text
  Value x{std::string(buf, r.ptr), {}};
  x.cell.kind = ColumnKind::Double;
  x.cell.value.real = v;
  return x;
}

Value Day(unsigned year, unsigned month, unsigned day) {
  char buf[16];
  // Zero padding keeps the server's form: the zero date becomes "0000-00-00", ten characters.
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", year, month, day);
  Value x{std::string(buf), {}};
  x.cell.kind = ColumnKind::Date;
  x.cell.value.date.year = year, x.cell.value.date.month = month, x.cell.value.date.day = day;
  return x;
}

Value Bytes(const std::string& s) {
  Value x{s, {}};
  x.cell.kind = ColumnKind::Text;
  x.cell.text.assign(s.begin(), s.end());
  // The cell's bytes carry no terminator, so the length tells where the value ends.
  x.cell.length = s.size();
  return x;
}

Value Null(ColumnKind kind) {
  Value x{std::nullopt, {}};
  x.cell.kind = kind;
  x.cell.isNull = 1;
  return x;
}

// The two protocols are compared with each other, not with fixed results. The integers include
// values just past 32 bits, such as 4294967296 and -4294967297, so Int must narrow them the same
// way on both sides. The largest signed value plus one, 2^63, fits only the unsigned form.
TEST(Row, BinaryBuffersReadAsTheTextOfTheSameValue) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  std::string every;
  // Starts at 1, because a zero byte would end the text early; the case with "ab\0cd" covers that.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::vector<Value> values = {
      Signed(0), Signed(7), Signed(-5), Signed(INT32_MAX), Signed(INT32_MIN), Signed(4294967295),
      Signed(-4294967297), Signed(kMax), Signed(kMin),
      Unsigned(0), Unsigned(4294967295u), Unsigned(4294967296u), Unsigned(uint64_t(kMax)),
      Unsigned(uint64_t(kMax) + 1), Unsigned(std::numeric_limits<uint64_t>::max()),
      Real(-172459.0), Real(-2e30), Real(1e300), Real(-1e300), Real(0.1 + 0.2), Real(1.0000000000000002),
      Real(-9.8765432109876543e-200), Real(std::numeric_limits<double>::max()),
      Real(std::numeric_limits<double>::denorm_min()), Real(0.0),
      Day(0, 0, 0), Day(2012, 3, 5), Day(9999, 12, 31), Day(1000, 1, 1),
      Bytes(""), Bytes(every), Bytes("Иванов"), Bytes(std::string("ab\0cd", 5)),  // a text ends at its NUL
      Null(ColumnKind::Integer), Null(ColumnKind::Double), Null(ColumnKind::Date), Null(ColumnKind::Text),
  };
  std::vector<char*> texts;
  std::vector<BinaryCell> cells;
  for (auto& v : values) {
    texts.push_back(v.text ? v.text->data() : nullptr);
    cells.push_back(v.cell);
  }
  // Both rows point into the vectors above, so they are made after the last push_back, which could
  // have moved the elements.
  Row text(texts.data()), binary(cells.data());
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    SCOPED_TRACE("column " + std::to_string(i) + " " + values[static_cast<size_t>(i)].text.value_or("NULL"));
    EXPECT_EQ(binary.IsNull(i), text.IsNull(i));
    switch (cells[static_cast<size_t>(i)].kind) {
      case ColumnKind::Integer:
        EXPECT_EQ(binary.Id(i), text.Id(i));
        EXPECT_EQ(binary.Int(i), text.Int(i));
        break;
      case ColumnKind::Double:
        // Compares bits, so the last digit and the sign of zero count too; with == 0.0 and -0.0
        // would be equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(binary.Double(i)), std::bit_cast<uint64_t>(text.Double(i)));
        break;
      case ColumnKind::Date: EXPECT_EQ(binary.Date(i), text.Date(i)); break;
      case ColumnKind::Text: EXPECT_EQ(binary.Text(i), text.Text(i)); break;
    }
  }
}

TEST(Row, EveryDecoderReadsTheKindItsTableDeclares) {
  // A joined row whose every column holds a value of the kind declared for
  // it, read through the decoders over both protocols: the same records.
  std::vector<ColumnKind> kinds = JoinedColumnKinds({PatientColumnKinds(), SampleColumnKinds(), AnalysisColumnKinds()});
  // 12 patient, 14 sample and 207 analysis columns make 233.
  ASSERT_EQ(kinds.size(), 12u + 14u + 207u);
  std::vector<Value> values;
  // Each column gets its own number n, its index plus one, so that the fixed checks below can tell
  // one column from another. A decoder that read a column as another kind than declared would find
  // different data in the binary cell than in the text.
  for (size_t i = 0; i < kinds.size(); ++i) {
    unsigned n = static_cast<unsigned>(i) + 1;
    switch (kinds[i]) {
      case ColumnKind::Integer: values.push_back(Unsigned(n)); break;
      case ColumnKind::Double: values.push_back(Real(n + 0.1)); break;
      // The remainders keep months within 1 to 12 and days within 1 to 28, valid in each month.
      case ColumnKind::Date: values.push_back(Day(2000 + n, n % 12 + 1, n % 28 + 1)); break;
      case ColumnKind::Text: values.push_back(Bytes("text " + std::to_string(n))); break;
    }
  }
  std::vector<char*> texts;
  std::vector<BinaryCell> cells;
  // No value here is NULL, so each text can be dereferenced.
  for (auto& v : values) texts.push_back(v.text->data()), cells.push_back(v.cell);
  PatientRecord fromText, fromBinary;
  ASSERT_EQ(DecodePatientRow(Row(texts.data()), fromText), 0);
  ASSERT_EQ(DecodePatientRow(Row(cells.data()), fromBinary), 0);
  EXPECT_EQ(fromBinary, fromText);
  // The birth date is the fifth column, so n is 5: year 2005, month 5 % 12 + 1 = 6, day 5 % 28 + 1
  // = 6.
  EXPECT_EQ(fromBinary.BDATE, (DbDate{2005, 6, 6}));
  std::vector<SampleRecord> samplesText, samplesBinary;
  // The sample columns start after the 12 patient columns.
  ASSERT_EQ(DecodeSampleRow(samplesText, Row(texts.data()), 12), 0);
  ASSERT_EQ(DecodeSampleRow(samplesBinary, Row(cells.data()), 12), 0);
  ASSERT_EQ(samplesBinary.size(), 1u);
  ASSERT_EQ(samplesBinary[0].analysisCount(), 1);
  EXPECT_EQ(samplesBinary, samplesText);
  // The last result is the last of the 233 columns, so its value is 233 + 0.1; a shift by one
  // column would show here.
  EXPECT_EQ(samplesBinary[0].analyses[0].RES[199], 233.1);
}

}  // namespace
}  // namespace kovra
