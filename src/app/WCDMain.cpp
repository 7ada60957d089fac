/*
 * Builds the main window for the logged-in user and switches between its pages. The constructor
 * turns the user's role into a list of tabs, creates the pages as hidden children and wires them
 * before one is shown. After that the tab index ties strip and pages together: a change of tab, by
 * the user or through SelectPage, ends in ShowPage, which compares the index with tabIndex_. The
 * exit button and the close box both go through SettleAllPages, so unsaved work can keep the
 * window open.
 */
#include "app/WCDMain.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include "app/PageWiring.h"
#include "config/CommonFont.h"
#include "config/configuration.h"
#include "db/login_context.h"
#include "frame/UiText.h"
#include "pages/parameters/WCDMain_Parameters.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra {
namespace {

using namespace main_ids;

QWidget* MakeTabStrip(QWidget* parent, const ControlSpec&) { return new TabStrip(parent); }

const ControlSpec kControls[] = {
    {kTabs, Kind::Custom, "", {4, 4, 612, 372}, ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM | ANCHOR_LEFT,
     kNone, &MakeTabStrip},
    {kExit, Kind::Button, "Выйти", {562, 380, 54, 14}, ANCHOR_RIGHT | ANCHOR_BOTTOM},
    {kCodeLabel, Kind::Label, "Код образца:", {4, 383, 48, 9}, ANCHOR_LEFT | ANCHOR_BOTTOM},
    {kCode, Kind::Edit, "", {54, 381, 110, 12}, ANCHOR_LEFT | ANCHOR_BOTTOM},
};
const WindowTemplate kTemplate{129, "Основной диалог генетической базы данных", 620, 398, kControls};

const Event<WCDMain> kEvents[] = {
    {kExit, On::Clicked, &WCDMain::OnExit},
    {kCode, On::Entered, &WCDMain::OnSampleCode},
};

}  // namespace

// The four texts go into one arg() call, which fills all places in a single pass: a name that
// itself contains "%1" is shown as it is.
QString MainTitle(const UserRecord& u) {
  return QStringLiteral("Основной диалог генетической базы данных [%1:%2 %3 %4]")
      .arg(FromCp(u.ID), FromCp(u.LNAME), FromCp(u.FNAME), FromCp(u.MNAME));
}

WCDMain::WCDMain(QWidget* parent, CKovraDlg* login) : Dialog(parent, kTemplate) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  ui.Connect<WCDMain>(this, kEvents);
  ui.CaptureAnchors();
  // Has to come before CreatePages, which hands commonFont to the parameters page.
  InitCommonFont();
  // Scanners can send this before a code; by hand it is the way to the field.
  auto* toCode = new QShortcut(QKeySequence(Qt::Key_F2), this);
  toCode->setContext(Qt::WindowShortcut);
  connect(toCode, &QShortcut::activated, this, &WCDMain::FocusSampleCode);
  ui.Control(kCode)->setToolTip(QStringLiteral("Код образца со сканера или с клавиатуры, затем Enter (F2 — сюда)"));

  std::vector<PageId> tabs = TabsFor(Login().currentUser.ROLE);
  // Pages of the table start at -1, and the loop below gives the user's tabs their positions: with
  // two tabs allowed, those pages get 0 and 1 and the rest stay at -1.
  for (const TabSpec& t : TabTable()) tabIndex_[t.page] = -1;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TabSpec& t = *std::find_if(TabTable().begin(), TabTable().end(),
                                     [&](const TabSpec& s) { return s.page == tabs[i]; });
    this->tabs()->bar()->addTab(QString::fromUtf8(t.text));
    tabIndex_[tabs[i]] = static_cast<int>(i);
  }
  CreatePages(tabs);
  WirePages(*this, login);
  // Connected only after the tabs and pages exist. Adding the first tab already changes the
  // strip's current index, but nothing listens yet, so ShowPage(0) below shows the first page
  // explicitly.
  connect(this->tabs(), &TabStrip::selected, this, &WCDMain::ShowPage);
  LayoutControls(width(), height());
  ShowPage(0);
  setWindowTitle(MainTitle(Login().currentUser));
  SetMinimumSize();
}

// Never smaller than the window's own layout, and every page at least as
// large as its own: below that, anchored controls would overlap.
void WCDMain::SetMinimumSize() {
  QSize need = ui.TemplateSize();
  const QRect area = tabs()->DisplayArea();
  // What the window needs around a page. If the window is 1000x700 and the display area 980x620,
  // chrome is 20x80, and a page laid out at 990x600 asks for a window of 1010x680. The strip must
  // already be laid out, so the constructor calls LayoutControls first.
  const QSize chrome(width() - area.width(), height() - area.height());
  for (auto& [id, p] : pages_) {
    const auto* page = dynamic_cast<const Page*>(p);
    if (!page) continue;
    need = need.expandedTo(page->ui.TemplateSize() + chrome);
  }
  setMinimumSize(need);
  if (width() < need.width() || height() < need.height()) resize(size().expandedTo(need));
}

// Pages are created even when the role gives them no tab, so other code can still reach them
// through page(). The samples editor is the exception: without its tab page() returns null, and
// callers must check.
void WCDMain::CreatePages(const std::vector<PageId>& tabs) {
  auto has = [&](PageId id) { return std::find(tabs.begin(), tabs.end(), id) != tabs.end(); };
  auto add = [&](PageId id, QWidget* w) {
    w->hide();
    pages_[id] = w;
  };
  add(PageId::Users, new WCDMain_Users(this));
  add(PageId::Patients, new WCDMain_Patients(this));
  add(PageId::AnalysisSearch, new WCDMain2_AnalysisSearch(this));
  add(PageId::AnalysisEdit, new WCDMain2_AnalysisEdit(this));
  add(PageId::SamplesSearch, new WCDMain2_SamplesSearch(this));
  if (has(PageId::SamplesEdit)) add(PageId::SamplesEdit, new WCDMain2_SamplesEdit(this));
  add(PageId::Parameters, new WCDMain_Parameters(this, commonFont));
  add(PageId::AnalysisSearch2, new WCDMain2_AnalysisSearch(this));
  add(PageId::SamplesSearch2, new WCDMain2_SamplesSearch(this));
}

bool LoadCommonFont(FontRecord& description) {
  if (ReadFontRecordFile(CommonFontPath(AppConfig().dataFolder), description) > 0) return true;
  // The application's font plays the system's message font.
  description = RecordFromFont(QApplication::font(), FontRecord{});
  return true;
}

void WCDMain::InitCommonFont() {
  // Once the file opens it is taken as it is: bytes it lacks stay zero.
  FontRecord fromFile;
  // A result of 0 is enough here, while LoadCommonFont uses the file only above 0 and otherwise
  // takes the application's font.
  if (ReadFontRecordFile(CommonFontPath(AppConfig().dataFolder), fromFile) >= 0) {
    commonFont = fromFile;
    return;
  }
  if (LoadCommonFont(commonFont)) return;
  commonFont = RecordFromFont(font(), FontRecord{});
}

TabStrip* WCDMain::tabs() const { return ui.Get<TabStrip>(main_ids::kTabs); }

QWidget* WCDMain::page(PageId id) const {
  auto it = pages_.find(id);
  return it == pages_.end() ? nullptr : it->second;
}

int WCDMain::tabIndex(PageId id) const {
  auto it = tabIndex_.find(id);
  return it == tabIndex_.end() ? -1 : it->second;
}

// Does nothing until the anchors are captured. The strip is moved first, because OnSize reads the
// display area from its new geometry.
void WCDMain::LayoutControls(int w, int h) {
  if (!ui.laidOut()) return;
  ui.ApplyAnchors(w, h);
  OnSize();
}

void WCDMain::OnSize() {
  if (!ui.laidOut()) return;
  const QRect area = tabs()->DisplayArea();
  for (auto& [id, p] : pages_) p->setGeometry(area);
}

bool WCDMain::SelectPage(PageId id) {
  const int index = tabIndex(id);
  if (index < 0) return false;
  tabs()->bar()->setCurrentIndex(index);
  // Called directly as well, since the tab bar sends no signal when the index is already the
  // current one.
  ShowPage(index);
  return true;
}

void WCDMain::ShowPage(int index) {
  // The index >= 0 test matters because a page without a tab also has -1: an index of -1 would
  // otherwise show all such pages at once, and now hides every page.
  for (auto& [id, p] : pages_) p->setVisible(index >= 0 && tabIndex(id) == index);
}

void WCDMain::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      e->accept();
      return;
    default:
      Dialog::keyPressEvent(e);
  }
}

// A page answered No is dropped only once every page may end: after a
// Cancel on a later page, each keeps what it holds, still changed.
bool WCDMain::SettleAllPages() {
  // Pages the user chose to drop, held back until the loop has passed every page. If the first
  // page is answered with kDropped and the second fails MayEnd, the function returns before the
  // second loop and the first page still has its edits.
  std::vector<UnsavedWork*> dropped;
  for (const TabSpec& t : TabTable()) {
    auto* work = dynamic_cast<UnsavedWork*>(page(t.page));
    if (!work || !work->HasUnsavedChanges()) continue;
    SelectPage(t.page);
    const Settled s = AskUnsavedWork(page(t.page), *work);
    if (!MayEnd(s)) return false;
    if (s == Settled::kDropped) dropped.push_back(work);
  }
  for (UnsavedWork* work : dropped) work->DropUnsavedChanges();
  return true;
}

void WCDMain::OnSampleCode() {
  const std::string code = ui.Text(kCode);
  emit sampleCodeEntered(code);
}

void WCDMain::FocusSampleCode() {
  auto* field = ui.Get<QLineEdit>(kCode);
  field->setFocus(Qt::ShortcutFocusReason);
  field->selectAll();
}

void WCDMain::ClearSampleCode() { ui.SetText(kCode, ""); }

void WCDMain::OnExit() {
  // Ends the dialog with the Accepted result, whereas the close box ends it with Rejected.
  if (SettleAllPages()) accept();
}

void WCDMain::reject() {
  // When a page refuses, the base class is not called and the window stays open. The call names
  // QDialog because a plain reject() would come back here.
  if (SettleAllPages()) QDialog::reject();
}

}  // namespace kovra
