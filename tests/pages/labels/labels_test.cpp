#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/labels/LabelPages.h"
#include "pages/labels/WCD_Labels.h"
#include "pages/labels/sample_code.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

// What an independent reader finds in an image: the DataMatrix texts.
std::string Decode(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  return r.isValid() ? r.text() : std::string();
}

LabelSettings Roll(double w, double h) {
  LabelSettings s;
  s.medium = LabelMedium::kRoll;
  s.labelWidth = w;
  s.labelHeight = h;
  return s;
}

// The page sizes (points) and the images a PDF file holds.
struct PdfFacts {
  std::vector<std::pair<double, double>> pages;
  int images = 0;
};
PdfFacts ReadPdf(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QString text = QString::fromLatin1(f.readAll());
  PdfFacts facts;
  static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
  for (auto m = box.globalMatch(text); m.hasNext();) {
    const auto one = m.next();
    facts.pages.emplace_back(one.captured(1).toDouble(), one.captured(2).toDouble());
  }
  facts.images = static_cast<int>(text.count(QStringLiteral("/Subtype /Image")));
  return facts;
}

constexpr double kPointsPerMm = 72 / 25.4;

class Labels : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetAppConfig(ReadConfiguration(data.path()));
  }
  void TearDown() override {
    delete window.data();
    UiTest::TearDown();
  }
  // count samples of one patient with a name, stored as the administrator.
  void StoreSamples(int count) {
    PatientRecord p;
    p.LNAME = Cp("Сидорова");
    p.FNAME = Cp("Мария");
    ASSERT_EQ(InsertPatient(p), 0);
    patient = p;
    for (int i = 0; i < count; ++i) {
      SampleRecord s;
      ResetSampleRecord(s);
      s.PATID = p.ID;
      s.SDATE = {2024, 1 + i % 12, 1 + i % 28};
      ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
      samples.push_back(s);
    }
  }
  // The results window over the stored samples, as the logged-in user.
  WCDSamplesShow* OpenResults() {
    window = new WCDSamplesShow(nullptr, samples, links);
    window->Open();
    return window;
  }
  // Presses "Этикетки…" and works the dialog with fn.
  void WithLabelsDialog(std::function<void(WCD_Labels&)> fn) {
    test::Drive<WCD_Labels>(fn);
    test::Press(*window, results_ids::kLabels);
  }

  PatientRecord patient;
  std::vector<SampleRecord> samples;
  ResultsLinks links;
  QPointer<WCDSamplesShow> window;
};

// Every one of 96 labels, rendered as the page shows it and cut out at its
// place, reads back as its own sample's code, on a sheet and on a roll.
TEST_F(Labels, NinetySixCodesReadBackOnEveryLayout) {
  std::vector<SampleRecord> many(96);
  std::vector<LabelContent> labels;
  Configuration cfg;
  for (size_t i = 0; i < many.size(); ++i) {
    ResetSampleRecord(many[i]);
    // Short and long IDs: symbols of several sizes.
    many[i].ID = i % 3 == 0 ? 1 + i : i % 3 == 1 ? 100000 + i * 7919 : 18446744073709551000ull + i;
    labels.push_back(LabelFor(many[i], nullptr, cfg, PRIV_SUPERUSER, false));
  }
  LabelSettings a4;  // 3 × 8
  LabelSettings dense = a4;
  dense.columns = 4;
  dense.rows = 12;
  for (const LabelSettings& s : {a4, dense, Roll(50, 25), Roll(25, 12)}) {
    const std::vector<QImage> pages = RenderLabelPages(s, labels, 300);
    ASSERT_EQ(static_cast<int>(pages.size()), PageCount(s, 96));
    const std::vector<LabelPlace> places = PlaceLabels(s, 96);
    for (size_t i = 0; i < places.size(); ++i) {
      const MmRect& m = places[i].rect;
      const double px = 300 / 25.4;
      const QImage cut = pages[static_cast<size_t>(places[i].page)].copy(
          QRect(static_cast<int>(m.x * px), static_cast<int>(m.y * px), static_cast<int>(m.w * px),
                static_cast<int>(m.h * px)));
      EXPECT_EQ(Decode(cut), SampleCode(many[i].ID)) << "label " << i << " of " << s.columns << "x" << s.rows;
      EXPECT_EQ(ParseSampleCode(Decode(cut)), many[i].ID);
    }
  }
}

// "В PDF…" from the results window: the sheet and the roll the user typed,
// their page sizes and one symbol per label; the layout used is kept.
TEST_F(Labels, PdfPagesAndLabelsForBothLayouts) {
  test::LogInAsAdministrator();
  StoreSamples(30);
  OpenResults();
  struct Case {
    const char* medium;
    std::vector<std::pair<int, const char*>> typed;
    int pages;
    double width, height;  // mm
  };
  const Case cases[] = {
      {"sheet", {{WCD_Labels::kColumns, "4"}, {WCD_Labels::kRows, "10"}}, 1, 210, 297},
      {"sheet", {{WCD_Labels::kSheetWidth, "216"}, {WCD_Labels::kSheetHeight, "279"}, {WCD_Labels::kColumns, "3"},
        {WCD_Labels::kRows, "8"}},
       2, 216, 279},
      {"roll", {{WCD_Labels::kLabelWidth, "40"}, {WCD_Labels::kLabelHeight, "20"}}, 30, 40, 20},
  };
  for (const Case& c : cases) {
    const QString pdf = QString::fromStdString(data.file(std::string(c.medium) + std::to_string(c.pages) + ".pdf"));
    WithLabelsDialog([&](WCD_Labels& d) {
      if (std::string(c.medium) == "roll") test::Click(d.ui.Get<QAbstractButton>(WCD_Labels::kRoll));
      else test::Click(d.ui.Get<QAbstractButton>(WCD_Labels::kSheet));
      for (const auto& [id, text] : c.typed) test::Type(d.ui, id, QString::fromUtf8(text));
      seams::AnswerFile(pdf);
      test::Press(d.ui, WCD_Labels::kPdf);
      d.reject();
    });
    const PdfFacts facts = ReadPdf(pdf);
    ASSERT_EQ(static_cast<int>(facts.pages.size()), c.pages) << c.medium;
    for (const auto& [w, h] : facts.pages) {
      EXPECT_NEAR(w, c.width * kPointsPerMm, 1.0);
      EXPECT_NEAR(h, c.height * kPointsPerMm, 1.0);
    }
    EXPECT_EQ(facts.images, 30) << c.medium;
    const LabelSettings kept = ReadLabelSettings(data.path());
    EXPECT_EQ(kept.medium == LabelMedium::kRoll, std::string(c.medium) == "roll");
  }
  EXPECT_EQ(ReadLabelSettings(data.path()).labelWidth, 40);
  EXPECT_TRUE(MessageTexts().empty());
}

// A typo fixed with BackSpace reads; a wrong number says so and writes no
// file.
TEST_F(Labels, AWrongSizeSaysSoAndPrintsNothing) {
  test::LogInAsAdministrator();
  StoreSamples(2);
  OpenResults();
  WithLabelsDialog([&](WCD_Labels& d) {
    test::Type(d.ui, WCD_Labels::kColumns, "3x");
    EXPECT_FALSE(d.ui.Control(WCD_Labels::kPdf)->isEnabled());
    EXPECT_TRUE(d.ui.Caption(WCD_Labels::kSummary).startsWith(QStringLiteral("Неверное значение")));
    QTest::keyClick(d.ui.Control(WCD_Labels::kColumns), Qt::Key_Backspace);
    EXPECT_EQ(d.ui.Caption(WCD_Labels::kSummary), QStringLiteral("Этикеток: 2, страниц: 1"));
    test::Type(d.ui, WCD_Labels::kRows, "99");
    EXPECT_FALSE(d.ui.Control(WCD_Labels::kPrint)->isEnabled());
    d.reject();
  });
  EXPECT_FALSE(std::filesystem::exists(LabelSettingsPath(data.path())));
}

// The print dialog's choices reach the printer (here its PDF output), and
// the preview shows every page.
TEST_F(Labels, PrintDialogAndPreview) {
  test::LogInAsAdministrator();
  StoreSamples(25);
  OpenResults();
  const QString out = QString::fromStdString(data.file("printed.pdf"));
  int previewPages = -1;
  QStringList choices;
  WithLabelsDialog([&](WCD_Labels& d) {
    test::Drive<QPrintPreviewDialog>([&](QPrintPreviewDialog& p) {
      auto* widget = p.findChild<QPrintPreviewWidget*>();
      ASSERT_NE(widget, nullptr);
      widget->updatePreview();
      previewPages = widget->pageCount();
      p.accept();
    });
    test::Press(d.ui, WCD_Labels::kPreview);
    // The user picks the dialog's PDF printer and types the file's name.
    test::Drive<QPrintDialog>([&](QPrintDialog& p) {
      auto* printers = p.findChild<QComboBox*>(QStringLiteral("printers"));
      ASSERT_NE(printers, nullptr);
      choices.clear();
      for (int i = 0; i < printers->count(); ++i) choices.push_back(printers->itemText(i));
      printers->setCurrentIndex(printers->count() - 1);  // the PDF file comes last
      auto* file = p.findChild<QLineEdit*>(QStringLiteral("filename"));
      ASSERT_NE(file, nullptr);
      test::Type(file, out);
      p.accept();
    });
    test::Press(d.ui, WCD_Labels::kPrint);
    d.reject();
  });
  EXPECT_EQ(previewPages, 2);
  ASSERT_FALSE(choices.isEmpty());
  EXPECT_TRUE(choices.back().contains(QStringLiteral("PDF"))) << choices.back().toStdString();
  const PdfFacts facts = ReadPdf(out);
  ASSERT_EQ(facts.pages.size(), 2u);
  EXPECT_NEAR(facts.pages[0].first, 210 * kPointsPerMm, 1.0);
  EXPECT_NEAR(facts.pages[0].second, 297 * kPointsPerMm, 1.0);
  EXPECT_EQ(facts.images, 25);
}

// Names reach a label only for roles that see them, and only when asked.
TEST_F(Labels, NoPersonalDataForRolesThatMayNotSeeIt) {
  test::LogInAsAdministrator();
  StoreSamples(3);
  struct Case {
    RoleFlags role;
    bool namesOffered;
  };
  const Case cases[] = {
      {PRIV_SUPERUSER, true},
      {PRIV_EDIT_PATIENT_ANY | PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true},
      {PRIV_VIEW_ALL_NONPERSONAL, false},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, false},
      {PRIV_EDIT_ANALYSIS_RESULTS, false},
  };
  const std::string name = Cp("Сидорова");
  for (const Case& c : cases) {
    test::LogInWithRole(c.role);
    OpenResults();
    WithLabelsDialog([&](WCD_Labels& d) {
      auto* names = d.ui.Get<QCheckBox>(WCD_Labels::kNames);
      EXPECT_EQ(names->isVisibleTo(&d), c.namesOffered) << c.role;
      auto hasName = [&] {
        for (const LabelContent& l : d.Labels())
          for (const std::string& line : l.lines)
            if (line.find(name) != std::string::npos) return true;
        return false;
      };
      EXPECT_FALSE(hasName()) << c.role;  // not asked yet
      if (c.namesOffered) {
        test::Click(names);
        EXPECT_TRUE(hasName()) << c.role;
      }
      // Nothing else on a label names the patient either.
      for (const LabelContent& l : d.Labels()) {
        EXPECT_EQ(l.lines.size(), c.namesOffered ? 4u : 3u) << c.role;
        EXPECT_EQ(l.lines.back().find(Cp("Мария")), std::string::npos);
      }
      d.reject();
    });
    delete window.data();
    // Even handed a patient with names and the box ticked by the program,
    // a role that may not see names gets none.
    test::Drive<WCD_Labels>([&](WCD_Labels& d) {
      d.ui.SetChecked(WCD_Labels::kNames, true);
      for (const LabelContent& l : d.Labels()) {
        const bool named = std::any_of(l.lines.begin(), l.lines.end(),
                                       [&](const std::string& line) { return line.find(name) != std::string::npos; });
        EXPECT_EQ(named, c.namesOffered) << c.role;
      }
      d.reject();
    });
    ShowLabels(nullptr, {{&samples[0], &patient}});
  }
}

}  // namespace
}  // namespace kovra
