// The history window: a row's changes as the trail keeps them, newest
// first, for the users whose accounts may read the trail; the others are
// told it cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/UiText.h"
#include "pages/shared/WCD_History.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class HistoryWindow : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg;
    cfg.results[1].count = 2;
    cfg.results[1].names[0] = "GAPDH";
    cfg.results[1].names[1] = "ABL1";
    SetAppConfig(cfg);
  }
  void TearDown() override {
    SetAppConfig(Configuration{});
    UiTest::TearDown();
  }
  // An analysis of type 1 entered by Administrator, then its second result
  // corrected through the service account for "sokolova".
  uint64_t ChangedAnalysis() {
    DbConnection admin;
    EXPECT_EQ(Connect(admin, test::AdminParams()), 0);
    // An ID no other test gives a row, so that the history is this one's
    // alone (the tables' IDs start from 1 again in every test).
    static int made = 0;
    AnalysisRecord a;
    a.ID = 5000000 + static_cast<uint64_t>(getpid() % 100000) * 10 + static_cast<uint64_t>(made++);
    a.TYPE = 1;
    a.RES[0] = 1;
    EXPECT_EQ(InsertAnalysis(admin.get(), a), 0);
    ConnectionParams service = test::AdminParams();  // a client that claims a name of its own
    service.applicationUser = "sokolova";
    DbConnection c;
    EXPECT_EQ(Connect(c, service), 0);
    a.RES[1] = 0.0823;
    EXPECT_EQ(ReplaceAnalysisOn(c.get(), a), 0);
    return a.ID;
  }
};

TEST_F(HistoryWindow, ShowsTheChangesNewestFirstWithResultNames) {
  const std::string id = std::to_string(ChangedAnalysis());
  test::LogInWithRole(PRIV_VIEW_USERS);  // the auditor's role
  WCD_History w(nullptr, "analysis", id);
  w.show();
  ASSERT_TRUE(w.read());
  EXPECT_EQ(w.windowTitle(), QString::fromStdString("История изменений: анализ " + id));
  EXPECT_EQ(w.ui.Caption(WCD_History::kStatus), "Изменений: 2");
  CWListCtrl* l = w.list();
  ASSERT_EQ(l->count(), static_cast<int>(w.lines().size()));
  EXPECT_EQ(l->Heading(3), "Было");
  // The correction on top: who, the program's claim named as such, the
  // result by its name.
  EXPECT_TRUE(l->ItemText(0, 1).endsWith("(со слов программы: sokolova)")) << l->ItemText(0, 1).toStdString();
  EXPECT_EQ(l->ItemText(0, 2), "запись изменена");
  EXPECT_EQ(l->ItemText(1, 2), "ABL1");
  EXPECT_EQ(l->ItemText(1, 3), "—");
  EXPECT_EQ(l->ItemText(1, 4), "0.0823");
  EXPECT_EQ(l->count(), 2 + 6);  // the change and its field; the making and its SID, TYPE, ADATE, RESPRES, GAPDH
  EXPECT_EQ(l->ItemText(2, 2), "запись создана");
  EXPECT_TRUE(l->ItemText(2, 1).startsWith("Administrator@"));
  for (int c = 0; c < 5; ++c) EXPECT_GT(l->columnWidth(c), 20) << c;
  test::Click(w.ui.Get<QAbstractButton>(WCD_History::kClose));
  EXPECT_FALSE(w.isVisible());
}

// A comment changed at its end: old and new look the same where the column
// cuts them, so the cell shows its whole text on hover; a short one shows
// none. The user can widen the column by dragging its edge.
TEST_F(HistoryWindow, CutCellsShowTheirWholeTextAndColumnsWiden) {
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  AnalysisRecord a;
  a.ID = 6000000 + static_cast<uint64_t>(getpid() % 100000);
  a.TYPE = 1;
  const std::string before = "Повторное выделение после гемолиза, образец хранился двое суток при +4, версия 1";
  const std::string after = before.substr(0, before.size() - 1) + "2";
  a.DESCR = Cp(before);
  ASSERT_EQ(InsertAnalysis(admin.get(), a), 0);
  a.DESCR = Cp(after);
  ASSERT_EQ(ReplaceAnalysisOn(admin.get(), a), 0);
  test::LogInWithRole(PRIV_VIEW_USERS);
  WCD_History w(nullptr, "analysis", std::to_string(a.ID));
  w.show();
  QApplication::processEvents();
  CWListCtrl* l = w.list();
  ASSERT_GE(l->count(), 2);
  ASSERT_EQ(l->ItemText(1, 2), "Описание");
  auto hover = [&](int row, int column) {
    QToolTip::hideText();
    QTest::qWait(400);  // a tooltip goes after a moment
    const QRect cell = l->visualRect(l->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), l->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(l->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(hover(1, 3).toStdString(), before);
  EXPECT_EQ(hover(1, 4).toStdString(), after);
  EXPECT_EQ(hover(1, 2), "");  // "Описание" fits

  // The edge between "Было" and "Стало" dragged to the right until the text fits.
  QHeaderView* head = l->horizontalHeader();
  const int width0 = l->columnWidth(3);
  const int drag = l->fontMetrics().horizontalAdvance(QString::fromStdString(before)) + 10 - width0;
  ASSERT_GT(drag, 0);
  const QPoint edge(head->sectionViewportPosition(3) + head->sectionSize(3) - 1, head->height() / 2);
  QTest::mousePress(head->viewport(), Qt::LeftButton, {}, edge);
  QMouseEvent move(QEvent::MouseMove, edge + QPoint(drag, 0), head->viewport()->mapToGlobal(edge + QPoint(drag, 0)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(head->viewport(), &move);
  QTest::mouseRelease(head->viewport(), Qt::LeftButton, {}, edge + QPoint(drag, 0));
  EXPECT_EQ(l->columnWidth(3), width0 + drag);
  EXPECT_EQ(hover(1, 3), "");  // whole now: no tooltip
  w.resize(w.size() + QSize(40, 0));  // the user's widths stay as the window grows
  EXPECT_EQ(l->columnWidth(3), width0 + drag);
}

TEST_F(HistoryWindow, AUserWithoutTheRightIsToldTheServerRefused) {
  const std::string id = std::to_string(ChangedAnalysis());
  test::LogInWithRole(PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL);
  WCD_History w(nullptr, "analysis", id);
  EXPECT_FALSE(w.read());
  EXPECT_EQ(w.list()->count(), 0);
  EXPECT_EQ(w.ui.Caption(WCD_History::kStatus), "Не удается получить историю изменений");
  EXPECT_EQ(capture->LogLines().front(), "Failed to select the audit trail");
}

}  // namespace
}  // namespace kovra
