#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTabBar>

#include "app/CAboutDlg.h"
#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"
#include "pages/users/UserEditors.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/results/WCDPlot.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/results/WCD_TableExport.h"
#include "pages/shared/WCD_History.h"
#include "pages/users/WCDMain_Users.h"
#include "db/login_context.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class MainWindow : public test::UiTest {
 protected:
  static QStringList Tabs(WCDMain& m) {
    QStringList out;
    for (int i = 0; i < m.tabs()->bar()->count(); ++i) out << m.tabs()->bar()->tabText(i);
    return out;
  }
  // Pages are direct children of the window. isHidden() asks whether a page was itself hidden, so
  // the count is right even for a window that was not shown, where isVisible() would be false for
  // all of them.
  static int VisiblePages(WCDMain& m) {
    int n = 0;
    for (QObject* o : m.children())
      if (auto* p = dynamic_cast<Page*>(o); p && !p->isHidden()) ++n;
    return n;
  }
  // Sets the user without connecting to the server. Call it before building WCDMain; a window that
  // exists already is not rebuilt.
  void As(RoleFlags role) {
    Login().currentUser = UserRecord{"u", Cp("Ли"), Cp("Ян"), "", "", NormaliseRoleFlags(role)};
  }
};

TEST_F(MainWindow, TabsAndPagesByPrivilege) {
  As(PRIV_SUPERUSER);
  {
    // The block destroys this window before the next role is set.
    WCDMain m(nullptr);
    EXPECT_EQ(Tabs(m), (QStringList{"Параметры", "Пользователи", "Пациенты", "Редактир.образцов",
                                    "Редактир.анализов", "Поиск образцов", "Поиск анализов",
                                    "Поиск2 образцов", "Поиск2 анализов"}));
    EXPECT_EQ(VisiblePages(m), 1);
    EXPECT_FALSE(m.page(PageId::Parameters)->isHidden());
    // Index 2 is Patients, after Parameters at 0 and Users at 1. Switching has to hide the old
    // page as well as show the new one.
    m.tabs()->bar()->setCurrentIndex(2);
    EXPECT_FALSE(m.page(PageId::Patients)->isHidden());
    EXPECT_TRUE(m.page(PageId::Parameters)->isHidden());
  }
  As(PRIV_VIEW_USERS);
  {
    WCDMain m(nullptr);
    EXPECT_EQ(Tabs(m), QStringList{"Пользователи"});
    EXPECT_FALSE(m.page(PageId::Users)->isHidden());
    EXPECT_EQ(m.page(PageId::SamplesEdit), nullptr);  // created only with its tab
    EXPECT_NE(m.page(PageId::Patients), nullptr);     // the others always exist, hidden
  }
  As(PRIV_ADD_ANALYSES);
  {
    WCDMain m(nullptr);
    EXPECT_EQ(Tabs(m), QStringList{"Редактир.анализов"});
  }
  As(0);
  {
    WCDMain m(nullptr);
    EXPECT_TRUE(Tabs(m).empty());
    EXPECT_EQ(VisiblePages(m), 0);
    // The middle name is empty, yet its separating space stays: "Ли Ян " ends in a blank.
    EXPECT_EQ(m.windowTitle(), "Основной диалог генетической базы данных [u:Ли Ян ]");
  }
}

// Enter and Esc in a page's field belong to the page; only "Выйти" or
// closing the window ends the session.
TEST_F(MainWindow, EnterAndEscInAPageFieldKeepTheSession) {
  CKovraDlg login(data.path());
  // Both start false, so the checks at the end also fail if the main window never opens or the
  // callback stops early.
  bool openAfterKeys = false, closedByExit = false;
  test::Drive<WCDMain>([&](WCDMain& m) {
    ASSERT_TRUE(m.SelectPage(PageId::Users));
    QWidget* field = static_cast<Page*>(m.page(PageId::Users))->ui.Control(users_ids::kLName);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClick(field, Qt::Key_Escape);
    // Left to itself, a QDialog takes Enter as a press of its default button and Esc as reject().
    // Both the window and its result are checked, to see that neither happened.
    openAfterKeys = m.isVisible() && m.result() != QDialog::Accepted;
    QTest::mouseClick(m.ui.Get<QPushButton>(main_ids::kExit), Qt::LeftButton);
    closedByExit = !m.isVisible() && m.result() == QDialog::Accepted;
  });
  test::ChooseText(login.ui, login_ids::kUserList, "Administrator");
  test::Type(login.ui, login_ids::kPassword, QString::fromStdString(test::Server().adminPassword));
  test::Press(login.ui, login_ids::kLogin);
  EXPECT_TRUE(openAfterKeys);
  EXPECT_TRUE(closedByExit);
  EXPECT_FALSE(Login().connection.IsOpen());  // the session ended with the window
}

// Every window of the program is built from its tables here: a duplicate
// id, an event for a missing control or one it cannot send fails the build
// of that window with a FrameError naming the id. A new window joins this
// list.
TEST_F(MainWindow, EveryWindowsTablesAreConsistent) {
  As(PRIV_SUPERUSER);  // every page and tab
  // Catches the error for each window by itself, so one faulty table is reported by name and the
  // windows after it are still built.
  auto build = [](const char* name, const std::function<void()>& make) {
    try {
      make();
    } catch (const FrameError& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
  };
  build("CKovraDlg", [&] { CKovraDlg d(data.path()); });
  build("CAboutDlg", [] { CAboutDlg d(nullptr); });
  build("WCDMain and its pages", [] { WCDMain m(nullptr); });
  build("WCD_UserEdit", [] { WCD_UserEdit d(UserRecord{}, WCD_UserEdit::kAdd, nullptr); });
  build("WCD_UserPrivEdit", [] { WCD_UserPrivEdit d(nullptr, 0); });
  build("CWDate", [] { CWDate d(nullptr, "1.1.2000"); });
  build("CWDateInterval", [] { CWDateInterval d(nullptr, "1.1.2000-2.2.2000"); });
  build("WCD_PatientEdit", [] { WCD_PatientEdit d(PatientRecord{}, WCD_PatientEdit::kNew, nullptr); });
  build("WCD_TableExport", [] { WCD_TableExport d(nullptr, {}, ExportFields{}); });
  build("WCDSamplesShow and WCDPlot", [] {
    ResultsLinks links;
    WCDSamplesShow w(nullptr, {}, links);
    // Locals go in reverse order, so the plot is destroyed before the results window it was given,
    // and the links last.
    WCDPlot p(&w);
  });
  build("WCD_History", [] { WCD_History d(nullptr, "analysis", "1"); });
}

TEST_F(MainWindow, ResizingKeepsControlsWhereTheirAnchorsSay) {
  As(PRIV_SUPERUSER);
  WCDMain m(nullptr);
  m.show();
  auto* exit = m.ui.Get<QPushButton>(main_ids::kExit);
  // Taken after show(), as the starting point for the comparisons below.
  const QRect exit0 = exit->geometry(), tabs0 = m.tabs()->geometry();
  const QSize size0 = m.size();
  m.resize(size0 + QSize(120, 80));
  // The button hangs on the bottom right corner: it moves by the whole growth of 120 by 80 and
  // keeps its size.
  EXPECT_EQ(exit->geometry(), exit0.translated(120, 80));
  // The tabs keep their top left corner while the right and bottom edges follow the window, so
  // they grow by 120 by 80.
  EXPECT_EQ(m.tabs()->geometry(), tabs0.adjusted(0, 0, 120, 80));
  QWidget* page = m.page(PageId::Parameters);
  EXPECT_TRUE(m.tabs()->geometry().contains(page->geometry()));
  EXPECT_GT(page->width(), m.tabs()->width() - 20);
  // Going back to the first size must give the first place exactly, with no drift from rounding.
  m.resize(size0);
  EXPECT_EQ(exit->geometry(), exit0);
}

TEST_F(MainWindow, AnotherUserNeverSeesThePreviousUsersTabs) {
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  std::string boss = test::UniqueName("boss"), clerk = test::UniqueName("clerk");
  ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{boss, "", "", "", "", PRIV_SUPERUSER}, "pw", 1), 0);
  ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{clerk, "", "", "", "", PRIV_VIEW_USERS}, "pw", 1), 0);
  CKovraDlg dlg(data.path());
  // Uses the same dialog for every login, so anything left over from the last user would show in
  // the tabs. The callback notes them and then leaves through the exit button.
  auto login = [&](const std::string& id, QStringList& seen) {
    test::Drive<WCDMain>([&](WCDMain& m) {
      seen = Tabs(m);
      m.ui.Get<QPushButton>(main_ids::kExit)->click();
    });
    test::ChooseText(dlg.ui, login_ids::kUserList, QString::fromStdString(id));
    test::Type(dlg.ui, login_ids::kPassword, "pw");
    test::Press(dlg.ui, login_ids::kLogin);
  };
  QStringList first, second;
  login(boss, first);
  login(clerk, second);
  EXPECT_EQ(first.size(), 9);
  EXPECT_EQ(second, QStringList{"Пользователи"});
  // A user whose record cannot be read gets no tabs at all.
  test::RootExec("DELETE FROM Kovra.users WHERE ID='" + boss + "'");
  // `first` still holds the nine tabs of the earlier session, so finding it empty shows that the
  // window opened again and without tabs.
  login(boss, first);
  EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// The controls of a window that the user sees, with their rectangles; group
// boxes frame others and are left out.
std::vector<std::pair<QString, QRect>> ShownControls(QWidget* window) {
  std::vector<std::pair<QString, QRect>> out;
  for (QObject* o : window->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // The kovraId property marks the controls to be checked; children without it are passed over.
    if (!w || w->isHidden() || w->property("kovraId").isNull() || qobject_cast<QGroupBox*>(w)) continue;
    // The id and name serve the failure messages. The rectangle is in the window's own
    // coordinates, so it can be compared with window->rect() and with its neighbours.
    out.push_back({QString::number(w->property("kovraId").toInt()) + " " + w->accessibleName(), w->geometry()});
  }
  return out;
}

void ExpectLaidOutWithoutOverlap(QWidget* window, const QString& name) {
  const auto shown = ShownControls(window);
  // Without this check a window that shows no controls would pass, as the loops below would have
  // nothing to compare.
  EXPECT_FALSE(shown.empty()) << name.toStdString();
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(window->rect().contains(shown[i].second))
        << name.toStdString() << ": " << shown[i].first.toStdString() << " is outside";
    // Starting at i + 1 compares each pair once and no control with itself. Controls that merely
    // touch pass: a QRect of width 10 at x = 0 ends at pixel 9, so one at x = 10 does not
    // intersect it.
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
          << name.toStdString() << ": " << shown[i].first.toStdString() << " overlaps "
          << shown[j].first.toStdString();
  }
}

// However small the user makes the main window, every control of every
// page stays inside its page and none covers another.
TEST_F(MainWindow, EveryPageAtTheMinimumSizeShowsEveryControlApart) {
  test::LogInAsAdministrator();
  WCDMain m(nullptr);
  m.show();
  m.resize(800, 520);  // smaller than allowed: the window stops at its minimum
  EXPECT_EQ(m.size(), m.minimumSize());
  for (int i = 0; i < m.tabs()->bar()->count(); ++i) {
    // Selecting the tab shows its page, and the loop below then finds that page as the one not
    // hidden.
    m.tabs()->bar()->setCurrentIndex(i);
    for (QObject* o : m.children())
      if (auto* p = dynamic_cast<Page*>(o); p && !p->isHidden())
        ExpectLaidOutWithoutOverlap(p, m.tabs()->bar()->tabText(i));
  }
  ExpectLaidOutWithoutOverlap(&m, "WCDMain");
}

// Screen readers and UI automation find every control of every page by
// name: a caption, or the label beside a field.
TEST_F(MainWindow, EveryControlHasAnAccessibleName) {
  test::LogInAsAdministrator();
  WCDMain m(nullptr);
  for (QObject* o : m.children()) {
    auto* p = dynamic_cast<Page*>(o);
    if (!p) continue;
    // Goes through the table and not the visible widgets, so hidden pages and hidden controls are
    // checked too.
    for (const ControlSpec& c : p->ui.tmpl().controls) {
      if (c.id == -1 || c.kind == Kind::Label || c.kind == Kind::Group) continue;
      EXPECT_FALSE(p->ui.AccessibleName(c.id).isEmpty())
          << p->metaObject()->className() << " control " << c.id;
    }
  }
  auto* analyses = m.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  // Exact texts for two fields, as a name that is merely not empty could come from the wrong
  // label.
  EXPECT_EQ(analyses->ui.AccessibleName(analysis_edit::kSampleId), "ID образца");
  auto* patients = m.PageAs<WCDMain_Patients>(PageId::Patients);
  EXPECT_EQ(patients->ui.AccessibleName(patients_ids::kLName), "Фамилия");
}

// Every window of the program, built for a superuser.
void ForEveryWindow(const std::string& dataFolder, const std::function<void(QWidget&, const char*)>& look) {
  { CKovraDlg d(dataFolder); look(d, "CKovraDlg"); }
  { CAboutDlg d(nullptr); look(d, "CAboutDlg"); }
  { WCD_UserEdit d(UserRecord{}, WCD_UserEdit::kAdd, nullptr); look(d, "WCD_UserEdit"); }
  { WCD_UserPrivEdit d(nullptr, 0); look(d, "WCD_UserPrivEdit"); }
  { CWDate d(nullptr, "1.1.2000"); look(d, "CWDate"); }
  { CWDateInterval d(nullptr, "1.1.2000-2.2.2000"); look(d, "CWDateInterval"); }
  { WCD_PatientEdit d(PatientRecord{}, WCD_PatientEdit::kNew, nullptr); look(d, "WCD_PatientEdit"); }
  { WCD_TableExport d(nullptr, {}, ExportFields{}); look(d, "WCD_TableExport"); }
  {
    ResultsLinks links;
    WCDSamplesShow w(nullptr, {}, links);
    look(w, "WCDSamplesShow");
    WCDPlot p(&w);
    look(p, "WCDPlot");
  }
  { WCD_History d(nullptr, "analysis", "1"); look(d, "WCD_History"); }
}

// However small the user makes a dialog, every control stays inside it and
// none covers another.
TEST_F(MainWindow, EveryDialogAtItsMinimumSizeShowsEveryControlApart) {
  test::LogInAsAdministrator();
  ForEveryWindow(data.path(), [](QWidget& w, const char* name) {
    w.show();
    w.resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), w.minimumSize()) << name;
    EXPECT_GE(w.minimumWidth(), 150) << name;
    ExpectLaidOutWithoutOverlap(&w, name);
    w.hide();
  });
}

// A caption as a screen reader says it.
QString Spoken(QString caption) {
  caption.remove('&');
  while (!caption.isEmpty() && QStringLiteral(": *").contains(caption.back())) caption.chop(1);
  return caption.trimmed();
}

// Each field is named after the label the user reads it by: the label on
// its line whose middle lies within the field's height, nearest to its
// left; else the label just above it.
void ExpectFieldsNamedByTheirLabels(const WindowFrame& ui, const char* window) {
  const auto& controls = ui.tmpl().controls;
  auto isField = [](const ControlSpec& c) {
    return c.kind != Kind::Label && c.kind != Kind::Group && c.kind != Kind::Button && c.kind != Kind::DefButton &&
           c.kind != Kind::Check && c.kind != Kind::Radio;
  };
  auto onItsLine = [](const ControlSpec& l, const ControlSpec& f) {
    const int middle = l.rect.y + l.rect.h / 2, gap = f.rect.x - (l.rect.x + l.rect.w);
    return middle >= f.rect.y && middle <= f.rect.y + f.rect.h && gap >= -4 && gap <= 60;
  };
  for (const ControlSpec& f : controls) {
    if (f.id == -1 || f.kind == Kind::Label || f.kind == Kind::Group || f.kind == Kind::Button ||
        f.kind == Kind::DefButton || f.kind == Kind::Check || f.kind == Kind::Radio || f.kind == Kind::VScroll)
      continue;
    const ControlSpec* best = nullptr;
    int bestGap = 0;
    for (const ControlSpec& l : controls) {
      if (l.kind != Kind::Label || Spoken(QString::fromUtf8(l.text)).isEmpty()) continue;
      const int gap = f.rect.x - (l.rect.x + l.rect.w);
      if (!onItsLine(l, f)) continue;
      if (!best || gap < bestGap) best = &l, bestGap = gap;
    }
    const ControlSpec* above = nullptr;
    for (const ControlSpec& l : controls) {
      if (best || l.kind != Kind::Label || Spoken(QString::fromUtf8(l.text)).isEmpty()) continue;
      // The label of another field on its own line is not this one's.
      if (std::any_of(controls.begin(), controls.end(), [&](const ControlSpec& g) { return isField(g) && onItsLine(l, g); }))
        continue;
      const int gap = f.rect.y - (l.rect.y + l.rect.h);
      if (gap < -2 || gap > 8 || l.rect.x >= f.rect.x + f.rect.w || f.rect.x >= l.rect.x + l.rect.w) continue;
      if (!above || gap < bestGap) above = &l, bestGap = gap;
    }
    if (!best) best = above;
    if (!best) continue;  // named by its group or caption
    const QString expected = best->id == -1 ? Spoken(QString::fromUtf8(best->text)) : Spoken(ui.Caption(best->id));
    EXPECT_EQ(ui.AccessibleName(f.id).toStdString(), expected.toStdString()) << window << " field " << f.id;
  }
}

// Screen readers find each field by the label beside it.
TEST_F(MainWindow, EveryFieldIsNamedByItsOwnLabel) {
  test::LogInAsAdministrator();
  ForEveryWindow(data.path(), [](QWidget& w, const char* name) {
    if (auto* d = dynamic_cast<Dialog*>(&w)) ExpectFieldsNamedByTheirLabels(d->ui, name);
  });
  WCDMain m(nullptr);
  for (QObject* o : m.children())
    if (auto* p = dynamic_cast<Page*>(o)) ExpectFieldsNamedByTheirLabels(p->ui, p->metaObject()->className());
  auto* patients = m.PageAs<WCDMain_Patients>(PageId::Patients);
  EXPECT_EQ(patients->ui.AccessibleName(patients_ids::kDiagDate), "Д.Диагноза");
  auto* samples = m.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  EXPECT_EQ(samples->ui.AccessibleName(samples_ids::kPatients), "Выбор пациента");  // not the label above it
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// Gives the first control with this id, or nullptr if the table has none, so callers check before
// using it.
const ControlSpec* SpecOf(const WindowFrame& ui, int id) {
  for (const ControlSpec& c : ui.tmpl().controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Places in dialog units that a reading of the pages against their tables
// found one unit off.
TEST_F(MainWindow, ControlsSitWhereTheirTablesPutThem) {
  test::LogInAsAdministrator();
  WCDMain m(nullptr);
  // Lives until the end of the test because the cases below point at its frame.
  WCD_PatientEdit editor(PatientRecord{}, WCD_PatientEdit::kNew, nullptr);
  const WindowFrame& patients = m.PageAs<WCDMain_Patients>(PageId::Patients)->ui;
  struct Case {
    const WindowFrame* ui;
    int id, x, y;
  } cases[] = {
      {&patients, 1029, 76, 215}, {&patients, 1031, 256, 214}, {&patients, 1154, 365, 138},
      {&patients, 1155, 365, 154}, {&editor.ui, 1023, 17, 34},  {&editor.ui, 1024, 17, 50},
  };
  for (const Case& c : cases) {
    const ControlSpec* s = SpecOf(*c.ui, c.id);
    ASSERT_NE(s, nullptr) << c.id;
    // Compares the table's own dialog units and not pixels, so font and style have no influence:
    // control 1029 of the patients page must have x = 76 and y = 215.
    EXPECT_EQ(s->rect.x, c.x) << c.id;
    EXPECT_EQ(s->rect.y, c.y) << c.id;
  }
}

}  // namespace
}  // namespace kovra
