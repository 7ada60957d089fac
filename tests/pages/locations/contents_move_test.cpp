// "Переместить содержимое…" in the samples editor's tree, as a user works
// it: the menu, the target, the question; the editor shows the new place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/locations/ContentsMove.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace se = samples_ids;
using test::Answer;

// Places are stored as cp1251 paths with a backslash at both ends. The closing one matters to
// prefix checks: it keeps a place apart from a longer name that starts the same way.
const std::string kBox1 = Cp("\\Все\\Морозильник 1\\Полка 1\\");

// Builds two freezers with a shelf of the same name in each, and three samples in the first. The
// `before` member holds their rows in the form Stored() returns, so a test can show in one
// comparison that nothing moved.
class ContentsMove : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Both freezers get a "Полка 1", so a sample on that shelf has a matching place in the other
    // freezer. The folders are made before ReadConfiguration reads the same directory.
    for (const char* dir : {"Locations/Морозильник 1/Полка 1", "Locations/Морозильник 2/Полка 1"})
      std::filesystem::create_directories(data.file(dir));
    SetAppConfig(ReadConfiguration(data.path()));
    test::LogInAsAdministrator();
    PatientRecord p;
    p.ID = 1, p.LNAME = Cp("Зайцева");
    ASSERT_EQ(InsertPatient(p), 0);
    // Samples 11 and 12 lie on the shelf and 13 in the freezer itself: three samples in two
    // places, the numbers the question must name.
    for (uint64_t id : {11, 12, 13}) {
      SampleRecord s;
      ResetSampleRecord(s);
      s.ID = id, s.PATID = 1, s.LOCDESCR = id == 13 ? Cp("\\Все\\Морозильник 1\\") : kBox1;
      ASSERT_EQ(InsertSample(s, UserConnection(), 1), 0);
    }
  }
  void TearDown() override {
    // The window goes first, while the environment it was opened in still stands.
    main.reset();
    UiTest::TearDown();
  }
  // The main window of this role with sample 11 scanned into the editor.
  void OpenEditor(RoleFlags role) {
    // An earlier window is destroyed before the login changes, so it does not live on under
    // another role.
    main.reset();
    test::LogInAs(role);
    main = test::ShowMainWindow();
    main->FocusSampleCode();
    test::Scan("KOVRA-S11");
    ASSERT_EQ(editor().editRecord().ID, 11u);
    // Drops what opening the editor recorded, so the menus and messages a test counts come from
    // its own steps.
    seams::Reset();
  }
  WCDMain2_SamplesEdit& editor() { return *main->PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit); }
  // Reads as root, so the result does not depend on the rights of the role under test. ORDER BY
  // keeps the rows comparable with a fixed list, and UTF-8 makes them match the literals here.
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    for (const std::string& row : test::RootQuery("SELECT CONCAT(ID, ' ', LOCDESCR) FROM Kovra.samples ORDER BY ID"))
      out.push_back(Cp1251ToUtf8(row));
    return out;
  }
  // Right-click on Морозильник 1, the menu's item, the target tree.
  void AskToMove(const std::vector<const char*>& target) {
    // The driver and the menu's answer are set before the right click, because that click starts
    // the whole chain. The target is captured by value, so the lambda does not depend on the
    // caller's list.
    test::Drive<WCD_MoveTarget>([target](WCD_MoveTarget& d) {
      test::ClickPlace(d.tree(), target);
      test::Press(d.ui, WCD_MoveTarget::kOk);
    });
    seams::AnswerMenu(0);
    test::RightClickPlace(editor().tree(), {"Морозильник 1"});
  }

  std::unique_ptr<WCDMain> main;
  const std::vector<std::string> before = {"11 \\Все\\Морозильник 1\\Полка 1\\",
                                           "12 \\Все\\Морозильник 1\\Полка 1\\", "13 \\Все\\Морозильник 1\\"};
};

// (A role that sees the cards' place lines; the database test moves as the
// role with the place right alone.)
TEST_F(ContentsMove, OkMovesAndTheEditorShowsTheNewPlace) {
  OpenEditor(PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  // A results window of the three samples, open meanwhile.
  std::vector<SampleRecord> shown(3);
  // These are copies of the stored rows, so the window can show the new places later only if the
  // move also reaches its own records.
  for (size_t i = 0; i < 3; ++i) shown[i].ID = 11 + i, shown[i].PATID = 1, shown[i].LOCDESCR = i == 2 ? Cp("\\Все\\Морозильник 1\\") : kBox1;
  ResultsLinks links;
  auto* results = new WCDSamplesShow(main->page(PageId::SamplesSearch), shown, links);
  results->Open();
  // Paints the card once with the old place, so the check at the end concerns a card that was
  // already drawn.
  results->cards().front()->grab();
  Answer(IDOK);
  AskToMove({"Морозильник 2"});
  ASSERT_EQ(seams::Menus().size(), 1u);
  EXPECT_EQ(seams::Menus()[0], QStringList{"Переместить содержимое…"});
  ASSERT_EQ(MessageTexts().size(), 1u);
  // No places are listed after the counts, since both source places have a counterpart in the
  // target.
  EXPECT_EQ(MessageTexts()[0], "Переместить все образцы места\n\\Все\\Морозильник 1\\\nи мест внутри него в\n"
                               "\\Все\\Морозильник 2\\?\n\nОбразцов: 3, мест с образцами: 2.\n"
                               "Каждый образец займет то же место внутри нового.");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"11 \\Все\\Морозильник 2\\Полка 1\\",
                                                "12 \\Все\\Морозильник 2\\Полка 1\\", "13 \\Все\\Морозильник 2\\"}));
  // The same sample stays open, and its record carries the new place without a second scan.
  EXPECT_EQ(editor().editRecord().ID, 11u);
  EXPECT_EQ(editor().editRecord().LOCDESCR, Cp("\\Все\\Морозильник 2\\Полка 1\\"));
  ASSERT_NE(editor().tree()->dropHighlight(), nullptr);
  EXPECT_EQ(editor().tree()->dropHighlight()->text(0), "Полка 1");
  // Both shelves are called "Полка 1", so only the parent tells that the highlight moved to the
  // other freezer.
  EXPECT_EQ(editor().tree()->dropHighlight()->parent()->text(0), "Морозильник 2");
  EXPECT_EQ(results->samples()[0].LOCDESCR, Cp("\\Все\\Морозильник 2\\Полка 1\\"));
  EXPECT_EQ(results->samples()[2].LOCDESCR, Cp("\\Все\\Морозильник 2\\"));
  // Painted again before its texts are read, so they are those of the card after the move.
  results->cards().front()->grab();
  const std::vector<std::string>& texts = results->cards().front()->shownTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Cp("\\Все\\Морозильник 2\\Полка 1\\")), texts.end());
}

// Cancel at the question, a target inside the place, unsaved work kept:
// nothing moves.
TEST_F(ContentsMove, CancelRefusalOrStayingMovesNothing) {
  OpenEditor(PRIV_SUPERUSER);
  Answer(IDCANCEL);
  AskToMove({"Морозильник 2"});
  // One message means the question was reached and Cancel stopped the move there, not an earlier
  // refusal.
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(Stored(), before);

  seams::Reset();
  // The target is the shelf inside the source. The full message list is compared, so a question
  // following the refusal would fail the test too.
  AskToMove({"Морозильник 1", "Полка 1"});
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Нельзя переместить содержимое места внутрь него самого."});
  EXPECT_EQ(Stored(), before);

  seams::Reset();
  test::Type(editor(), se::kRin, "8,5");
  Answer(IDCANCEL);  // the editor's own question: stay
  // The menu item is chosen, but no driver waits for the target tree: staying in the editor must
  // end the action before that dialog opens.
  seams::AnswerMenu(0);
  test::RightClickPlace(editor().tree(), {"Морозильник 1"});
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данные анализов изменены.\nСохранить данные?"});
  EXPECT_TRUE(seams::UnexpectedModals().empty());
  EXPECT_EQ(editor().ui.Get<QLineEdit>(se::kRin)->text(), "8,5");
  EXPECT_EQ(Stored(), before);
}

// A role that may not change places gets no such menu.
TEST_F(ContentsMove, NoMenuWithoutTheRight) {
  OpenEditor(PRIV_EDIT_ANALYSIS_RESULTS);
  test::RightClickPlace(editor().tree(), {"Морозильник 1"});
  EXPECT_TRUE(seams::Menus().empty());
  EXPECT_EQ(Stored(), before);
}

}  // namespace
}  // namespace kovra
