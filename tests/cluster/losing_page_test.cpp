// The analyses editor of a user on one node saves an analysis that a client
// on another node has just changed: the cluster refuses the later commit.
// The page says the change was not written and keeps what was typed; the
// other's change stands whole on every node; saved again, the typing wins.
#include <gtest/gtest.h>

#include <QWidget>

#include "cluster_env.h"
#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "support/Hands.h"
#include "support/statement_steps.h"

namespace kovra {
namespace {

namespace ae = analysis_edit;

class LosingPage : public test::ClusterTest {
 protected:
  void SetUp() override {
    ClusterTest::SetUp();
    seams::SetTestMode(true);
    seams::Reset();
    test::WriteFileBytes(data.file("Config.txt"),
                         "DBName=Kovra\nHostIP=127.0.0.1\nHostPort=" + std::to_string(test::Cluster().proxyPort) + "\n");
    SetAppConfig(ReadConfiguration(data.path()));
  }
  void TearDown() override {
    for (const QString& d : seams::UnexpectedModals()) ADD_FAILURE() << "unexpected dialog " << d.toStdString();
    seams::Reset();
    ClusterTest::TearDown();
  }
  std::vector<QString> Messages() {
    std::vector<QString> out;
    for (const auto& m : seams::Messages()) out.push_back(m.text);
    return out;
  }
  std::vector<std::string> Stored() { return test::NodeQuery(3, "SELECT DESCR, RES0 FROM analysis"); }
  test::ScratchDir data;
};

TEST_F(LosingPage, TheLaterSaveIsRefusedSaidAndKeptOnScreen) {
  SampleRecord s;
  ResetSampleRecord(s);
  s.analyses.resize(1);
  InitAnalysisRecord(s.analyses[0]);
  s.analyses[0].RES[0] = 1.25;
  ASSERT_EQ(InsertSample(s, UserConnection(), 1), 0);
  const std::string page_node = test::NodeName(Login().connection.get());
  const int other_node = page_node == "node2" ? 3 : 2;

  WCDMain2_AnalysisEdit page(nullptr);
  page.show();
  test::Type(page, ae::kSampleId, QString::number(s.ID));
  test::Press(page, ae::kLoad);
  test::Type(page, ae::kFirstValue, "0,5");

  // The other client commits its change of the same row just before the
  // page's COMMIT goes out.
  DbConnection other;
  ASSERT_EQ(Connect(other, test::ToNode(other_node, "Administrator", test::Cluster().adminPassword)), 0);
  AnalysisRecord theirs = s.analyses[0];
  theirs.DESCR = Cp("с другого узла");
  theirs.RES[0] = 7.75;
  int theirResult = -1;
  {
    bool done = false;
    test::StatementSteps steps([&](int, MYSQL* c, std::string_view sql) {
      if (done || c == other.get() || sql != "COMMIT") return;
      done = true;
      theirResult = ReplaceAnalysisOn(other.get(), theirs);
    });
    test::Press(page, ae::kSave);
  }
  ASSERT_EQ(theirResult, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith("Не удается записать изменения в БД")) << Messages()[0].toStdString();
  EXPECT_TRUE(page.HasUnsavedChanges());
  for (int n = 1; n <= test::kNodes; ++n)
    EXPECT_EQ(test::NodeQuery(n, "SELECT DESCR, RES0 FROM analysis"),
              std::vector<std::string>{Cp("с другого узла") + "\t7.75"})
        << "node " << n;

  seams::Reset();
  test::Press(page, ae::kSave);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(page.HasUnsavedChanges());
  for (int n = 1; n <= test::kNodes; ++n)
    EXPECT_EQ(test::NodeQuery(n, "SELECT COUNT(*), MAX(RES0) FROM analysis"), std::vector<std::string>{"1\t0.5"})
        << "node " << n;
}

}  // namespace
}  // namespace kovra
