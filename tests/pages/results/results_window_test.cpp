#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/shared/document_store.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

class ResultsWindow : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg = ReadConfiguration(data.path());
    SetAppConfig(cfg);
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
    Login().serviceParams = test::ReadEverythingParams();
    ASSERT_EQ(LoadUserRecord(&Login().serviceParams, "Administrator", Login().currentUser), 0);
    for (int k = 0; k < 3; ++k) {
      PatientRecord p;
      p.LNAME = Cp("Пациент") + std::to_string(k);
      p.SEX = k % 2;
      ASSERT_EQ(InsertPatient(p), 0);
      patients.push_back(p);
      for (int j = 0; j < 2; ++j) {
        SampleRecord s;
        s.PATID = p.ID;
        s.TYPE = j;
        s.STORDATE = {2012, 1, 1 + k};
        for (int a = 0; a <= j; ++a) {
          AnalysisRecord q;
          q.TYPE = a;
          q.RES[0] = k + a;
          q.RES[199] = 200 + a;
          s.analyses.push_back(q);
        }
        ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
        samples.push_back(s);
      }
    }
    links.commonFont = &font;
  }
  void TearDown() override {
    delete window.data();
    UiTest::TearDown();
  }
  WCDSamplesShow* OpenOn(const std::vector<SampleRecord>& on) {
    window = new WCDSamplesShow(nullptr, on, links);
    window->resize(900, 500);
    window->Open();
    return window;
  }
  // The windows this one opened.
  std::vector<WCDSamplesShow*> Children(QObject* of) {
    std::vector<WCDSamplesShow*> out;
    for (QObject* o : of->children())
      if (auto* w = qobject_cast<WCDSamplesShow*>(o)) out.push_back(w);
    return out;
  }

  std::vector<PatientRecord> patients;
  std::vector<SampleRecord> samples;
  ResultsLinks links;
  FontRecord font;
  QPointer<WCDSamplesShow> window;
};

TEST_F(ResultsWindow, CardsSideBySideSharingScrollAndMode) {
  WCDSamplesShow* w = OpenOn(samples);
  EXPECT_EQ(w->windowTitle(), "Образцы/Анализы (6)");
  ASSERT_EQ(w->cards().size(), 2u);
  for (int i = 0; i < 3; ++i) test::Click(w->ui.Get<QPushButton>(results_ids::kPlus));
  ASSERT_EQ(w->cards().size(), 5u);
  const int width = w->cards()[0]->width();
  for (size_t i = 0; i < w->cards().size(); ++i) {
    EXPECT_EQ(w->cards()[i]->width(), width);
    EXPECT_EQ(w->cards()[i]->x(), static_cast<int>(i) * (width + 2));  // 2-pixel gaps
  }

  // Every card starts at result 200 once scrolled to the end.
  auto* bar = w->ui.Get<QScrollBar>(results_ids::kScroll);
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_PageDown);
  EXPECT_EQ(w->scrollPosition(), 10);
  w->OnScroll(ScrollAction::Thumb, 199);
  EXPECT_EQ(w->scrollPosition(), 199);
  for (WCDSample* c : w->cards()) {
    c->grab();
    ASSERT_FALSE(c->shownTexts().empty());
    EXPECT_NE(std::find(c->shownTexts().begin(), c->shownTexts().end(), "200:200"), c->shownTexts().end());
  }

  // The three states of the box switch every card at once.
  std::vector<size_t> lengths;
  for (int state : {1, 2, 0}) {
    w->ui.SetCheckState(results_ids::kMode, state);
    w->OnDisplayMode();
    std::vector<std::string> first;
    for (WCDSample* c : w->cards()) {
      c->grab();
      if (first.empty()) first = c->shownTexts();
      EXPECT_EQ(c->shownTexts(), first);  // all cards show the first sample alike
    }
    lengths.push_back(first.size());
  }
  EXPECT_GT(lengths[0], lengths[1]);
  EXPECT_GT(lengths[1], lengths[2]);
}

TEST_F(ResultsWindow, PlusStopsAtAHundredAndCloseBoxesLeaveOne) {
  WCDSamplesShow* w = OpenOn({samples[0]});
  auto* plus = w->ui.Get<QPushButton>(results_ids::kPlus);
  while (plus->isEnabled()) test::Click(plus);
  EXPECT_EQ(w->cards().size(), 100u);
  w->OnAddCard();
  EXPECT_EQ(w->cards().size(), 100u);
  while (w->cards().size() > 1) {
    WCDSample* c = w->cards().back();
    QTest::mouseClick(c, Qt::LeftButton, {}, c->closeBox().center());
  }
  WCDSample* last = w->cards().front();
  QTest::mouseClick(last, Qt::LeftButton, {}, last->closeBox().center());
  EXPECT_EQ(w->cards().size(), 1u);  // the last card stays
  EXPECT_TRUE(plus->isEnabled());
}

TEST_F(ResultsWindow, NarrowingOpensWindowsOwnedByThisOne) {
  WCDSamplesShow* w = OpenOn(samples);
  links.samples2.Wire([&] {
    SampleNarrowing n;
    n.samples.useSTORDATE = 1, n.samples.STORDATEFrom = {2012, 1, 2}, n.samples.STORDATETo = {2012, 1, 3};
    n.patientIds = {patients[1].ID, patients[0].ID};
    return std::optional<SampleNarrowing>(n);
  });
  links.analyses2.Wire([] {
    AnalysisNarrowing n;
    n.criteria.useRES = 1, n.criteria.RESMin[0] = 1.5;  // result 0 of 2 and above
    return std::optional<AnalysisNarrowing>(n);
  });
  test::Click(w->ui.Get<QPushButton>(results_ids::kBySamples));
  ASSERT_EQ(Children(w).size(), 1u);
  const auto& bySamples = Children(w)[0]->samples();
  ASSERT_EQ(bySamples.size(), 2u);  // patient 1: its storage date is in range, patient 0's is not
  EXPECT_EQ(bySamples[0].PATID, patients[1].ID);

  test::Click(w->ui.Get<QPushButton>(results_ids::kByAnalyses));
  ASSERT_EQ(Children(w).size(), 2u);
  const auto& byAnalyses = Children(w)[1]->samples();
  std::vector<std::pair<uint64_t, int>> got;
  for (const auto& s : byAnalyses) got.emplace_back(s.PATID, s.analysisCount());
  EXPECT_EQ(got, (std::vector<std::pair<uint64_t, int>>{{patients[1].ID, 1}, {patients[2].ID, 1}, {patients[2].ID, 2}}));

  // Nothing found: a message, no window.
  links.samples2.Wire([] { return std::optional<SampleNarrowing>(SampleNarrowing{}); });
  test::Click(w->ui.Get<QPushButton>(results_ids::kBySamples));
  EXPECT_EQ(Children(w).size(), 2u);
  EXPECT_EQ(MessageTexts().back(), "Не найдено образцов, соответствующих маске");

  // Closing the owner closes what it opened.
  QPointer<WCDSamplesShow> child = Children(w)[0];
  QPointer<WCDSamplesShow> grandchild = new WCDSamplesShow(child, samples, links);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(grandchild.isNull());
}

// The card's birth-date line pads the year to two digits only: a patient
// whose birth date is unknown reads 00.00.00, a known one its whole year.
TEST_F(ResultsWindow, TheCardWritesAnUnknownBirthDateShort) {
  test::RootExec("UPDATE Kovra.patients SET BDATE = '1960-01-09' WHERE ID = " + std::to_string(patients[1].ID));
  WCDSamplesShow* w = OpenOn({samples[0], samples[2]});  // patients 0 (unknown) and 1
  const struct {
    int clicks;  // "->" of the first card
    const char* line;
  } cases[] = {{0, "Д.р.: 00.00.00"}, {1, "Д.р.: 09.01.1960"}};
  for (const auto& c : cases) {
    WCDSample* card = w->cards()[0];
    for (int i = 0; i < c.clicks; ++i) test::Click(card->ui.Get<QPushButton>(card_ids::kNextSample));
    card->grab();
    const auto& texts = card->shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), Cp(c.line)), texts.end()) << c.line;
  }
}

TEST_F(ResultsWindow, ReportThroughTheSaveDialog) {
  const std::string docs = AnalysisDocumentsFolder(data.path(), samples[0].analyses[0].ID);
  fs::create_directories(docs);
  test::WriteFileBytes(docs + "/note.txt", "note");
  WCDSamplesShow* w = OpenOn({samples[0], samples[1]});
  test::ScratchDir out;
  seams::AnswerFile(QString::fromStdString(out.file("report")));  // the .txt is added
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  const std::string text = test::ReadFileBytes(out.file("report.txt"));
  EXPECT_NE(text.find(Cp("2 образца\r\n")), std::string::npos);
  EXPECT_NE(text.find(Cp("Пациент0")), std::string::npos);  // Administrator sees names
  EXPECT_EQ(test::ReadFileBytes(out.file("report/" + std::to_string(patients[0].ID) + "/" +
                                         std::to_string(samples[0].ID) + "/" +
                                         std::to_string(samples[0].analyses[0].ID) + "/note.txt")),
            "note");
  EXPECT_TRUE(seams::FileRequests().back().save);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(seams::Notices(), std::vector<QString>{QString::fromStdString("Отчет записан: " + out.file("report.txt"))});

  seams::AnswerFile(QString::fromStdString(out.file("no/such/folder/r.txt")));
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  EXPECT_EQ(MessageTexts().back(), "Не удается открыть файл");
  EXPECT_EQ(seams::Notices().size(), 1u);  // nothing written, nothing noted
}

// The report's dialog offers every file ("*" also shows names without a
// dot), opens first in the documents folder, then where the user chose last.
TEST_F(ResultsWindow, TheReportDialogStartsInTheDocumentsThenTheLastFolder) {
  WCDSamplesShow* w = OpenOn({samples[0]});
  test::ScratchDir out;
  fs::create_directories(out.file("runs"));
  seams::AnswerFile(QString::fromStdString(out.file("runs/r.txt")));
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  seams::AnswerFile({});  // cancelled: the last folder stays
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  seams::AnswerFile({});
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  const auto& asked = seams::FileRequests();
  ASSERT_EQ(asked.size(), 3u);
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!QDir(documents).exists()) documents = QDir::homePath();
  const QString runs = QString::fromStdString(out.file("runs"));
  const QString starts[] = {documents, runs, runs};
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].filter, "TXT-файлы (*.txt);;Все файлы (*)");
    EXPECT_EQ(asked[i].startPath, starts[i]) << i;
    EXPECT_NE(asked[i].startPath, QDir::currentPath()) << i;
  }
}

// A patient whose row is gone when the report is written (deleted by another
// client): its samples keep their analyses and its ID's folder, and the user
// is told how many samples lost the patient's lines.
TEST_F(ResultsWindow, AReportTellsOfPatientsItCouldNotRead) {
  WCDSamplesShow* w = OpenOn({samples[0], samples[1], samples[2]});
  test::RootExec("DELETE FROM Kovra.patients WHERE ID = " + std::to_string(patients[0].ID));
  test::ScratchDir out;
  seams::AnswerFile(QString::fromStdString(out.file("r.txt")));
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Отчет записан, но данные пациента не удалось прочитать для 2 образцов."});
  const std::string text = test::ReadFileBytes(out.file("r.txt"));
  EXPECT_NE(text.find(Cp("Образец ID=") + std::to_string(samples[1].ID) + Cp("\r\n   Пациент ID=") +
                      std::to_string(patients[0].ID) + Cp("\r\n2 анализа\r\n")),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(out.file("r/" + std::to_string(patients[0].ID) + "/" + std::to_string(samples[1].ID))));
  EXPECT_FALSE(fs::exists(out.file("r/0")));
}

// Reads that wait on the server (root holds the patients locked) are
// cancelled from their progress dialog: the window whose patients were being
// read does not open, and a report writes no file; nothing is said.
TEST_F(ResultsWindow, CancelledReadsOpenNoWindowAndWriteNoReport) {
  WCDSamplesShow* w = OpenOn({samples[0], samples[1]});
  DbConnection holder = test::RootConnection();
  ASSERT_EQ(mysql_query(holder.get(), "LOCK TABLES Kovra.patients WRITE, Kovra.samples WRITE"), 0);

  seams::CancelProgressAt(4);
  QPointer<WCDSamplesShow> other = new WCDSamplesShow(nullptr, {samples[2]}, links);
  other->Open();
  EXPECT_FALSE(other->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(other.isNull()) << "the window whose opening was cancelled stays";
  EXPECT_EQ(seams::Progresses().back().text, "Чтение пациентов…");

  test::ScratchDir out;
  seams::AnswerFile(QString::fromStdString(out.file("r.txt")));
  seams::CancelProgressAt(4);
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  EXPECT_EQ(seams::Progresses().back().cancelledAt, 4);
  EXPECT_FALSE(fs::exists(out.file("r.txt")));
  EXPECT_TRUE(MessageTexts().empty());

  ASSERT_EQ(mysql_query(holder.get(), "UNLOCK TABLES"), 0);
  seams::AnswerFile(QString::fromStdString(out.file("r.txt")));
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  EXPECT_TRUE(fs::exists(out.file("r.txt")));
}

// The report's writing, after its reads, is cancelled at its second sample:
// no report and no export folder of its own; a folder of the same name that
// was there before keeps what it held. Uncancelled, the same report is whole.
TEST_F(ResultsWindow, ACancelledReportLeavesNoFileAndNoFolderOfItsOwn) {
  WCDSamplesShow* w = OpenOn({samples[0], samples[1], samples[2]});
  test::ScratchDir out;
  for (const bool folderWasThere : {false, true}) {
    SCOPED_TRACE(folderWasThere);
    if (folderWasThere) {
      fs::create_directories(out.file("r"));
      test::WriteFileBytes(out.file("r/mine.txt"), "kept");
    }
    seams::AnswerFile(QString::fromStdString(out.file("r.txt")));
    seams::CancelProgressAt(-1);  // its two reads run to their end
    seams::CancelProgressAt(-1);
    seams::CancelProgressAt(1);
    test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
    ASSERT_FALSE(seams::Progresses().empty());
    EXPECT_EQ(seams::Progresses().back().text, "Запись отчета…");
    EXPECT_EQ(seams::Progresses().back().total, 3);
    EXPECT_EQ(seams::Progresses().back().cancelledAt, 1);
    EXPECT_FALSE(fs::exists(out.file("r.txt")));
    EXPECT_EQ(fs::exists(out.file("r")), folderWasThere);
    if (folderWasThere) {
      EXPECT_EQ(test::ReadFileBytes(out.file("r/mine.txt")), "kept");
    }
    EXPECT_TRUE(MessageTexts().empty());
  }
  seams::AnswerFile(QString::fromStdString(out.file("r.txt")));
  test::Click(w->ui.Get<QPushButton>(results_ids::kToFile));
  const std::string text = test::ReadFileBytes(out.file("r.txt"));
  for (const SampleRecord& s : {samples[0], samples[1], samples[2]})
    EXPECT_NE(text.find(Cp("Образец ID=") + std::to_string(s.ID) + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kovra
