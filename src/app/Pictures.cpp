#include "app/Pictures.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/CAboutDlg.h"
#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"
#include "controls/CWListCtrl.h"
#include "controls/CWLocationTree.h"
#include "controls/WCEditInt.h"
#include "controls/location_paths.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/import/WCD_Import.h"
#include "pages/labels/LabelPages.h"
#include "pages/labels/WCD_Labels.h"
#include "pages/locations/ContentsMove.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/shared/document_store.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDPlot.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/search/search_logic.h"
#include "pages/results/table_export.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/rights.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra {
namespace {

struct Account {
  std::string id, password;
};

// The variable wins over the file, of which just the first line counts. With neither set, or a
// file that cannot be read, the result is an empty string.
std::string AdminPassword() {
  if (const char* pw = std::getenv("KOVRA_ADMIN_PASSWORD"); pw && *pw) return pw;
  if (const char* file = std::getenv("KOVRA_ADMIN_PASSWORD_FILE"); file && *file) {
    std::ifstream f(file);
    std::string line;
    std::getline(f, line);
    return line;
  }
  return {};
}

// The demo users, as ./run keeps their passwords; else Administrator alone.
std::vector<Account> Accounts() {
  std::vector<Account> out;
  if (const char* file = std::getenv("KOVRA_DEMO_PASSWORDS_FILE"); file && *file) {
    std::ifstream f(file);
    for (std::string line; std::getline(f, line);) {
      // Splits at the first blank, so "petrov a b" gives the login "petrov" and the password "a
      // b". A line without a blank, or starting with one, is skipped.
      const size_t blank = line.find(' ');
      if (blank != std::string::npos && blank > 0) out.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
  }
  if (out.empty()) out.push_back({"Administrator", AdminPassword()});
  return out;
}

// What the program said while the pictures were taken goes to stderr.
void SayAndForget() {
  for (const auto& m : seams::Messages())
    std::fprintf(stderr, "kovra: message shown: %s\n", m.text.toLocal8Bit().constData());
  for (const QString& d : seams::UnexpectedModals())
    std::fprintf(stderr, "kovra: dialog without a picture: %s\n", d.toLocal8Bit().constData());
  // Also drops a modal driver that no dialog has used, which ShootOpened relies on.
  seams::Reset();
}

// Strips the namespace: in "kovra::WCDMain_Users" the last colon is at 6, so the name starts at 7.
// Without a colon lastIndexOf gives -1 and the whole name is kept.
QString ClassName(const QWidget& w) {
  QString name = QString::fromLatin1(w.metaObject()->className());
  return name.mid(name.lastIndexOf(':') + 1);
}

// The pictures of one logged-in user: files end in its login, the index
// titles them by its role.
class RoleAlbum {
 public:
  // Copies what it needs from the user record but holds the shooter by reference, so the shooter
  // must outlive the album.
  RoleAlbum(Shooter& shooter, const UserRecord& user)
      : shooter_(shooter),
        suffix_(QString::fromStdString("-" + FileNamePart(user.ID))),
        role_(QString::fromStdString(user.ID) + " — " + FromCp(user.POSITION) + " (" +
              QString::fromStdString(RoleFlagsToText(user.ROLE)) + ")"),
        superuser_(user.ROLE & PRIV_SUPERUSER) {}

  void Shoot(QWidget& w, const QString& name, const QString& window) { shooter_.Shoot(w, name + suffix_, window, role_); }
  void Save(const QPixmap& p, const QString& name, const QString& window) { shooter_.Save(p, name + suffix_, window, role_); }
  QString file(const QString& name) const { return name + suffix_; }
  bool superuser() const { return superuser_; }

  // Clicks a button the user sees; the dialog it opens is shot (and
  // `looked` sees it) and cancelled. Nothing when the button is hidden or
  // opens no dialog.
  using Look = std::function<void(QDialog&)>;
  void ShootDialog(WindowFrame& ui, int button, const QString& name, const QString& window, const Look& looked = {}) {
    // A disabled button is passed over too, since click() does nothing on it.
    if (!ui.IsShown(button) || !ui.Get<QAbstractButton>(button)->isEnabled()) return;
    ShootOpened([&] { ui.Get<QAbstractButton>(button)->click(); }, name, window, looked);
  }
  void ShootOpened(const std::function<void()>& open, const QString& name, const QString& window,
                   const Look& looked = {}) {
    bool opened = false;
    // The driver refers to locals of this call, so it must have run or been dropped by the time
    // the method returns.
    seams::DriveModal([&](QDialog& d) {
      opened = true;
      Shoot(d, name, window);
      if (looked) looked(d);
    });
    open();
    if (!opened) SayAndForget();  // the driver must not take the next dialog
  }

 private:
  Shooter& shooter_;
  QString suffix_, role_;
  bool superuser_;
};

// Falls back to the first row when the key is absent, so the caller still has something to show;
// -1 means the list is empty.
int RowWithKey(CWListCtrl* list, int64_t key) {
  for (int r = 0; r < list->count(); ++r)
    if (list->key(r) == key) return r;
  return list->count() > 0 ? 0 : -1;
}

void UsersPage(RoleAlbum& album, WCDMain_Users& page) {
  enum : int { kList = 1004, kAdd = 1002, kEdit = 1006, kChoose = 1020 };
  album.ShootDialog(page.ui, kAdd, "WCD_UserEdit-new", "Новый пользователь (WCD_UserEdit)");
  CWListCtrl* list = page.list();
  // Prefers the demo user petrov and otherwise keeps the first row; -1 remains for an empty list,
  // where nothing is selected.
  int row = list->count() > 0 ? 0 : -1;
  for (int r = 0; r < list->count(); ++r)
    if (list->ItemText(r, 0) == "petrov") row = r;
  if (row >= 0) list->SelectRow(row);
  album.ShootDialog(page.ui, kEdit, "WCD_UserEdit", "Пользователь (WCD_UserEdit)");
  album.ShootDialog(page.ui, kChoose, "WCD_UserPrivEdit", "Привилегии (WCD_UserPrivEdit)");
}

// A new patient and the demo patient 1, with documents. The new patient's
// provisional documents folder stays after Cancel: the pictures leave no
// empty one behind.
void PatientsPage(RoleAlbum& album, WCDMain_Patients& page, const std::string& dataFolder) {
  enum : int { kAdd = 1002, kEdit = 1006 };
  std::string provisional;
  album.ShootDialog(page.ui, kAdd, "WCD_PatientEdit-new", "Новый пациент (WCD_PatientEdit)", [&](QDialog& d) {
    // The record ID that names the folder is read while the editor is open. If another dialog
    // appears, or none, provisional stays empty and nothing is removed below.
    if (auto* editor = qobject_cast<WCD_PatientEdit*>(&d))
      provisional = NewPatientDocumentsFolder(dataFolder, static_cast<int32_t>(editor->record.ID));
  });
  std::error_code ignored;
  if (!provisional.empty()) std::filesystem::remove(provisional, ignored);  // only when empty
  const int row = RowWithKey(page.list(), 1);
  if (row < 0) return;
  page.list()->SelectRow(row);
  // A role that does not see the edit button gets the same window by a double click on the row.
  if (page.ui.IsShown(kEdit))
    album.ShootDialog(page.ui, kEdit, "WCD_PatientEdit", "Пациент (WCD_PatientEdit)");
  else
    album.ShootOpened([&] { page.OnDoubleClick(row); }, "WCD_PatientEdit", "Пациент (WCD_PatientEdit)");
}

// The contents of the first freezer moved to the second: the target
// chosen, and the question (the demo's boxes are not all in the second).
void MovePictures(RoleAlbum& album, WCDMain2_SamplesEdit& page) {
  QTreeWidgetItem* root = page.tree()->root();
  if (!May(Login().currentUser.ROLE, Right::MoveSample) || !root || root->childCount() < 2) return;
  const std::string from = LocationPathOf({kLocationRootText, CWLocationTree::ItemText(root->child(0))});
  WCD_MoveTarget target(&page, from);
  target.tree()->setCurrentItem(target.tree()->root()->child(1));
  album.Shoot(target, "WCD_MoveTarget", "Переместить содержимое: куда (WCD_MoveTarget)");
  const auto plan = ReadMovePlan(&page, from, target.tree()->SelectedLocationPath());
  if (!plan) return;
  const auto question = MakeMessageBox(&page, QString::fromStdString(MoveQuestion(*plan)), MsgButtons::OkCancel);
  album.Shoot(*question, "WCD_MoveTarget-question", "Переместить содержимое: вопрос");
}

// The labels of the results window: the choices, the preview of the first
// sheet, the print dialog.
void LabelPictures(RoleAlbum& album, WCDSamplesShow& w) {
  album.ShootDialog(w.ui, results_ids::kLabels, "WCD_Labels", "Этикетки (WCD_Labels)", [&](QDialog& d) {
    auto& labels = static_cast<WCD_Labels&>(d);
    const auto settings = labels.ReadSettings();
    if (!settings) return;
    const std::vector<QImage> pages = RenderLabelPages(*settings, labels.Labels(), 100);
    if (!pages.empty()) album.Save(QPixmap::fromImage(pages.front()), "WCD_Labels-sheet", "Этикетки: лист");
    album.ShootOpened([&] { labels.ui.Get<QAbstractButton>(WCD_Labels::kPreview)->click(); },
                      "WCD_Labels-preview", "Этикетки: просмотр (QPrintPreviewDialog)");
    album.ShootOpened([&] { labels.ui.Get<QAbstractButton>(WCD_Labels::kPrint)->click(); },
                      "WCD_Labels-print", "Этикетки: печать (QPrintDialog)");
  });
}

// The demo sample kept deepest in the Locations tree (patient 13).
void SamplesEditPage(WCDMain2_SamplesEdit& page) {
  for (int i = 0; i < page.ui.Count(1000); ++i)
    if (page.ui.ItemKey(1000, i) == 13) {
      // Selects the patient and then calls the page's handler directly, in place of a user's
      // choice.
      page.ui.SetSelection(1000, i);
      page.OnPatientSelected(i);
    }
}

// The demo sample 1 at its last analysis (named results, a description of
// two lines and a document).
void AnalysisEditPage(WCDMain2_AnalysisEdit& page) {
  page.OpenSample(1);
  // The navigator counts from 0, so three analyses give position 2. The check keeps an empty list
  // from asking for -1.
  if (!page.analyses().empty()) page.OnNavigator(static_cast<int>(page.analyses().size()) - 1);
}

// Fills the form for the page's own picture; ResultsWindow clears these criteria again before it
// searches. The name is typed just for roles that are shown personal fields.
void SamplesSearchCriteria(WCDMain2_SamplesSearch& page) {
  if (ShowsPersonalFields(Login().currentUser.ROLE)) page.ui.SetText(1003, Cp("Ив"));
  page.ui.SetText(1096, "1.1.2011-31.12.2012");
  page.ui.SetText(1092, "5");
  page.ui.SetText(1098, "30");
  page.ui.SetSelection(1157, 1);
  // child(0) is null when the tree has no locations, and then no place is chosen.
  if (QTreeWidgetItem* freezer = page.tree()->root()->child(0)) {
    page.tree()->expandItem(freezer);
    page.tree()->setCurrentItem(freezer);
  }
}

// The second pages hold criteria that the search will not use as typed:
// their fields show the marks.
void IgnoredSampleCriteria(WCDMain2_SamplesSearch& page) {
  page.ui.SetText(1094, "7,5");  // "RIN от" without "до"
  page.ui.SetText(1096, "4.1.2027-1.1.1960");
}

void IgnoredAnalysisCriteria(WCDMain2_AnalysisSearch& page) {
  page.ui.SetText(1039, "5");
  page.ui.SetText(1050, "1");
}

// Unlike the sample criteria, these stay in force: Plots runs its search with them. The type's
// change handler is called before the remaining fields are filled.
void AnalysisSearchCriteria(WCDMain2_AnalysisSearch& page) {
  page.ui.SetSelection(1002, 1);
  page.OnTypeChanged();
  page.ui.SetText(1039, "0,5");
  page.ui.SetText(1050, "2");
  page.ui.SetText(1076, "1.1.2011-31.12.2011");
  page.ui.SetChecked(1021, true);
}

// A progress dialog over the window it belongs to, as it shows once the
// work has run for half a second.
void ProgressPicture(RoleAlbum& album, QWidget& window, QProgressDialog& dialog, const QString& name,
                     const QString& caption) {
  QPixmap picture = window.grab();
  dialog.show();
  QApplication::processEvents();
  const QPixmap shown = dialog.grab();
  QPainter painter(&picture);
  painter.drawPixmap((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown);
  painter.end();
  album.Save(picture, name, caption);
}

// A long search: a busy bar, the count not known until the rows are in.
void SearchProgress(RoleAlbum& album, QWidget& main) {
  std::unique_ptr<QProgressDialog> dialog = MakeProgressDialog(&main, QStringLiteral("Поиск образцов…"), true);
  ProgressPicture(album, main, *dialog, "WCDMain2_SamplesSearch-progress", "Поиск образцов: ход поиска (QProgressDialog)");
}

// A long report: its samples counted as they are written.
void ReportProgress(RoleAlbum& album, QWidget& results) {
  const QString text = QStringLiteral("Запись отчета…");
  std::unique_ptr<QProgressDialog> dialog = MakeProgressDialog(&results, text, false);
  ShowCount(*dialog, text, 1200, 20000);
  ProgressPicture(album, results, *dialog, "WCDSamplesShow-progress", "Результаты поиска: ход записи отчета (QProgressDialog)");
}

// The results window of every demo sample; for a superuser also five cards,
// a card in each display mode and the report of the demo set.
void ResultsWindow(RoleAlbum& album, WCDMain2_SamplesSearch& page, const std::string& dir) {
  page.OnClearAll();
  SearchProgress(album, *page.window());
  page.OnSearch();
  const auto windows = page.findChildren<WCDSamplesShow*>();
  if (windows.isEmpty()) return;
  WCDSamplesShow* w = windows.back();
  w->resize(DlgToPixels(640, 300));
  album.Shoot(*w, "WCDSamplesShow", "Результаты поиска (WCDSamplesShow)");
  ReportProgress(album, *w);
  album.ShootDialog(w->ui, 1019, "WCD_TableExport", "В таблицу (WCD_TableExport)");
  LabelPictures(album, *w);
  if (album.superuser()) {
    for (int i = 0; i < 3; ++i) w->OnAddCard();
    for (size_t i = 1; i < w->cards().size(); ++i)
      for (size_t k = 0; k < i; ++k) w->cards()[i]->OnNextSample();
    album.Shoot(*w, "WCDSamplesShow-5-cards", "Результаты поиска, пять карточек (WCDSamplesShow)");
    w->resize(DlgToPixels(480, 300));
    for (int mode : {0, 1, 2}) {
      w->ui.SetCheckState(1017, mode);
      w->OnDisplayMode();
      w->show();
      QApplication::processEvents();
      album.Save(w->cards().front()->grab(), QString("WCDSample-mode%1").arg(mode),
                 QString("Карточка образца, режим %1 (WCDSample)").arg(mode));
    }
    const std::string report = dir + "/" + album.file("report-demo").toStdString() + ".txt";
    seams::AnswerFile(QString::fromStdString(report));
    w->OnWriteReport();
    std::printf("%s\n", report.c_str());
  }
  w->close();
}

// The plots of the analysis search's results: the histogram of the first
// result with the search's bounds, its tallest bar clicked; then the first
// result against the second, a point clicked.
void Plots(RoleAlbum& album, WCDMain2_AnalysisSearch& page) {
  page.OnSearch();
  const auto windows = page.findChildren<WCDSamplesShow*>();
  if (windows.isEmpty()) return;
  WCDSamplesShow* w = windows.back();
  w->resize(DlgToPixels(640, 300));
  w->show();
  w->OnPlot();
  const auto plots = w->findChildren<WCDPlot*>();
  // Without a plot window the results window still has to be closed before leaving.
  if (plots.isEmpty()) {
    w->close();
    return;
  }
  WCDPlot* plot = plots.back();
  plot->resize(DlgToPixels(520, 320));
  plot->show();
  QApplication::processEvents();
  const Histogram& h = plot->histogram();
  if (!h.counts.empty()) {
    // max_element gives the first of equally tall bars. The click lands halfway up it: counts of
    // 2, 7 and 4 select bar 1 at height 3.5, well inside the bar.
    const int tallest = static_cast<int>(std::max_element(h.counts.begin(), h.counts.end()) - h.counts.begin());
    plot->OnPlotClick(plot->PixelOf(h.Center(tallest), h.counts[static_cast<size_t>(tallest)] / 2.0));
  }
  album.Shoot(*plot, "WCDPlot-histogram", "График: гистограмма (WCDPlot)");
  // Switches the same window to the scatter plot. OnKind is called directly, and the events are
  // processed before the points are read and turned into pixels.
  plot->ui.SetRadioIndex(WCDPlot::kHistogram, 1);
  plot->OnKind();
  QApplication::processEvents();
  if (!plot->values().points.empty()) {
    const PlotPoint& p = plot->values().points.front();
    plot->OnPlotClick(plot->PixelOf(p.x, p.y));
  }
  album.Shoot(*plot, "WCDPlot-scatter", "График: точки (WCDPlot)");
  w->close();
}

// "Из таблицы…" of an editor: the dialog as it opens, with the problems of
// a file of mistakes, with the summary of a file without them (new samples
// and their analyses, or analyses of demo samples for a role that adds only
// those), and its progress while it writes.
void ImportPictures(RoleAlbum& album, WindowFrame& page) {
  const Configuration& cfg = AppConfig();
  auto text = [&](CodeListId list) { return cfg.list(list).count > 0 ? Cp1251ToUtf8(cfg.list(list)[0]) : ""; };
  const std::string heads = "ID образца,ID пациента,Тип образца,Источник,Дата забора,Место хранения\r\n";
  const std::string bad = heads + "1,1,Кровь?,,05.03.2024,\r\n2,999999," + text(SampleType) +
                          ",,31.04.2024,\\Все\\Нет такого места\\\r\n3,1,,,05.03.2024,\r\n3,1,,,,\r\n";
  const bool samples = MayImportSamples(Login().currentUser.ROLE);
  const std::string good = heads + "1,1," + text(SampleType) + "," + text(SampleSourceType) + ",05.03.2024,\r\n" +
                           "2,1," + text(SampleType) + ",,06.03.2024,\r\n";
  // The first two results of the demo's first analysis type, as far as it names them.
  const std::vector<std::string> analysisHeads = AnalysisTemplateHeads(cfg, 0);
  const size_t columns = std::min<size_t>(analysisHeads.size(), 6);
  std::string analyses;
  for (size_t i = 0; i < columns; ++i) analyses += (i ? "," : "") + analysisHeads[i];
  analyses += "\r\n";
  for (const char* id : {"1", "2"}) {
    const std::string cells[] = {id, text(AnalysisType), "07.03.2024", "", "\"21,5\"", "\"0,93\""};
    for (size_t i = 0; i < columns; ++i) analyses += (i ? "," : "") + cells[i];
    analyses += "\r\n";
  }
  QTemporaryDir files;
  auto write = [&](const QString& name, const std::string& bytes) {
    QFile f(files.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return f.fileName().toStdString();
  };
  const std::string badFile = write(QStringLiteral("ошибки.csv"), bad);
  std::string goodFile = write(QStringLiteral("результаты.csv"), analyses);
  if (samples) {
    goodFile = write(QStringLiteral("партия.csv"), good);
    write(QStringLiteral("партия_%1.csv").arg(QString::fromStdString(TableName(cfg, 0, {SamplesTableName()}))), analyses);
  }
  album.ShootDialog(page, WCD_Import::kOpenButton, "WCD_Import", QStringLiteral("Из таблицы (WCD_Import)"),
                    [&](QDialog& d) {
                      auto& dialog = static_cast<WCD_Import&>(d);
                      dialog.CheckFile(badFile);
                      album.Shoot(dialog, "WCD_Import-problems", QStringLiteral("Из таблицы: проблемы файла (WCD_Import)"));
                      dialog.CheckFile(goodFile);
                      album.Shoot(dialog, "WCD_Import-summary",
                                  QStringLiteral("Из таблицы: сводка перед добавлением (WCD_Import)"));
                      const QString doing = QStringLiteral("Добавление строк из таблицы");
                      std::unique_ptr<QProgressDialog> progress = MakeProgressDialog(&dialog, doing, false);
                      ShowCount(*progress, doing, 1200, 40000);
                      ProgressPicture(album, dialog, *progress, "WCD_Import-progress",
                                      QStringLiteral("Из таблицы: ход записи (QProgressDialog)"));
                    });
  SayAndForget();
}

// Every tab of the logged-in user with realistic data, and the dialogs and
// windows its pages open for this user.
void PicturesOfSession(Shooter& shooter, WCDMain& main, const std::string& dataFolder, const std::string& dir) {
  RoleAlbum album(shooter, Login().currentUser);
  const std::vector<PageId> tabs = TabsFor(Login().currentUser.ROLE);
  main.resize(main.width() * 5 / 4, main.height() * 5 / 4);
  if (tabs.empty()) album.Shoot(main, "WCDMain", "Основной диалог без вкладок (WCDMain)");
  for (PageId id : tabs) {
    main.SelectPage(id);
    QWidget* page = main.page(id);
    switch (id) {
      case PageId::SamplesEdit: SamplesEditPage(*main.PageAs<WCDMain2_SamplesEdit>(id)); break;
      case PageId::AnalysisEdit: AnalysisEditPage(*main.PageAs<WCDMain2_AnalysisEdit>(id)); break;
      case PageId::SamplesSearch: SamplesSearchCriteria(*main.PageAs<WCDMain2_SamplesSearch>(id)); break;
      case PageId::AnalysisSearch: AnalysisSearchCriteria(*main.PageAs<WCDMain2_AnalysisSearch>(id)); break;
      case PageId::SamplesSearch2: IgnoredSampleCriteria(*main.PageAs<WCDMain2_SamplesSearch>(id)); break;
      case PageId::AnalysisSearch2: IgnoredAnalysisCriteria(*main.PageAs<WCDMain2_AnalysisSearch>(id)); break;
      default: break;
    }
    const bool second = id == PageId::SamplesSearch2 || id == PageId::AnalysisSearch2;
    const QString name = ClassName(*page) + (second ? "-2" : "");
    QString tab;
    for (const TabSpec& t : TabTable())
      if (t.page == id) tab = QString::fromUtf8(t.text);
    album.Shoot(main, name, QString("%1 (%2)").arg(tab, ClassName(*page)));
    switch (id) {
      case PageId::Users: UsersPage(album, *main.PageAs<WCDMain_Users>(id)); break;
      case PageId::Patients: PatientsPage(album, *main.PageAs<WCDMain_Patients>(id), dataFolder); break;
      case PageId::SamplesSearch: ResultsWindow(album, *main.PageAs<WCDMain2_SamplesSearch>(id), dir); break;
      // Roles without the samples editor import from the analyses editor.
      case PageId::AnalysisEdit:
        if (std::find(tabs.begin(), tabs.end(), PageId::SamplesEdit) == tabs.end())
          ImportPictures(album, main.PageAs<WCDMain2_AnalysisEdit>(id)->ui);
        break;
      case PageId::AnalysisSearch: Plots(album, *main.PageAs<WCDMain2_AnalysisSearch>(id)); break;
      case PageId::SamplesEdit:
        ImportPictures(album, main.PageAs<WCDMain2_SamplesEdit>(id)->ui);
        MovePictures(album, *main.PageAs<WCDMain2_SamplesEdit>(id));
        // Roles without a results window print their labels here.
        if (!May(Login().currentUser.ROLE, Right::Search))
          album.ShootDialog(main.PageAs<WCDMain2_SamplesEdit>(id)->ui, samples_ids::kLabels, "WCD_Labels-sample",
                            "Этикетки образца (WCD_Labels)");
        break;
      default: break;
    }
  }
  // The demo analysis 100, corrected after it was entered (scripts/demo-data).
  if (May(Login().currentUser.ROLE, Right::ReadHistory)) {
    WCD_History history(&main, "analysis", "100");
    album.Shoot(history, "WCD_History", "История изменений (WCD_History)");
  }
}

}  // namespace

Shooter::Shooter(const std::string& dir) : dir_(QString::fromStdString(dir)) {}

// A hidden widget is shown for the picture and hidden again, while one already visible stays so.
// Processing events lets pending layout and painting finish before the grab.
void Shooter::Shoot(QWidget& w, const QString& name, const QString& window, const QString& role) {
  const bool wasShown = w.isVisible();
  w.show();
  QApplication::processEvents();
  Save(w.grab(), name, window, role);
  if (!wasShown) w.hide();
}

void Shooter::Save(const QPixmap& picture, const QString& name, const QString& window, const QString& role) {
  const QString file = name + ".png";
  const QString path = dir_ + "/" + file;
  // A picture that cannot be written is reported and left out of the index, and the run goes on.
  if (!picture.save(path)) {
    std::fprintf(stderr, "kovra: cannot write %s\n", path.toLocal8Bit().constData());
    return;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  pictures_.push_back({file.toStdString(), window.toStdString(), role.toStdString()});
}

bool Shooter::WriteIndex() const {
  const QString path = dir_ + "/index.html";
  QFile f(path);
  const std::string html = PicturesIndexHtml(pictures_);
  // A short write counts as a failure just as a failed open does.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size())) {
    std::fprintf(stderr, "kovra: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return true;
}

int RenderPictures(const std::string& dataFolder, const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir));
  // Comes before any window is built, because the login window's constructor can already show
  // messages.
  seams::SetTestMode(true);
  Shooter shoot(dir);

  // What every role meets in the same form.
  CWDate date(nullptr, "5.3.2012");
  shoot.Shoot(date, "CWDate", "Выбор даты (CWDate)");
  CWDateInterval interval(nullptr, "[1.1.2012 - 15.3.2012]");
  shoot.Shoot(interval, "CWDateInterval", "Выбор интервала дат (CWDateInterval)");
  {
    QWidget fields;
    fields.setFont(DialogFont());
    fields.resize(DlgToPixels(190, 44));
    WCEditInt dateField(&fields, WCEditInt::kDate), intervalField(&fields, WCEditInt::kInterval);
    dateField.setText("5.3.2012");
    intervalField.setText("1.1.2012-15.3.2012");
    dateField.setGeometry(DlgToPixels({7, 7, 80, 13}));
    intervalField.setGeometry(DlgToPixels({7, 24, 120, 13}));
    shoot.Shoot(fields, "WCEditInt", "Поля даты и интервала (WCEditInt)");
  }
  CKovraDlg login(dataFolder);
  shoot.Shoot(login, "CKovraDlg", "Вход (CKovraDlg)");
  CAboutDlg about(&login);
  shoot.Shoot(about, "CAboutDlg", "О программе (CAboutDlg)");
  SayAndForget();

  // Each user logs in through the login window, as the program does it.
  login.show();
  int sessions = 0;
  for (const Account& a : Accounts()) {
    bool opened = false;
    // Runs when OnLogin opens the main window modally. After a failed login no main window comes,
    // and opened stays false.
    seams::DriveModal([&](QDialog& d) {
      if (auto* main = qobject_cast<WCDMain*>(&d)) {
        opened = true;
        PicturesOfSession(shoot, *main, dataFolder, dir);
      }
    });
    // 1000 and 1001 are the name and password fields, kUserList and kPassword.
    login.ui.SetText(1000, a.id);
    login.ui.SetText(1001, a.password);
    // Returns after the whole session has been shot, so opened is final here.
    login.OnLogin();
    if (opened) {
      ++sessions;
    } else {
      std::fprintf(stderr, "kovra: %s could not log in for the pictures\n", a.id.c_str());
    }
    // Clears messages and any unused driver, so a failed login does not affect the next account.
    SayAndForget();
  }
  const bool indexed = shoot.WriteIndex();
  // One successful session and a written index are enough for 0: with three accounts, two failed
  // logins are reported on stderr but do not change the result.
  return sessions > 0 && indexed ? 0 : 1;
}

}  // namespace kovra
