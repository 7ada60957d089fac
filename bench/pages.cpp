// Pages and windows on real widgets: the patients page, the samples
// editor, the search pages and results windows, the login.
#include "bench.h"

namespace kovra::bench {

// One keystroke in the last-name field: "P" and "P*" in turn, the same
// statement either way (every generated patient), filled into the list and
// painted as far as the keystroke made anything stale.
class PatientsPageRun {
 public:
  explicit PatientsPageRun(int patients) : db_(PatientsDatabase(patients)) {}
  void Ours() {
    // The page reads its database through the session's service account;
    // the other measurements' reads keep theirs.
    const ConnectionParams others = Login().serviceParams;
    Login().serviceParams = g_params;
    Login().serviceParams.database = db_;
    if (!page_) Open();
    typed_ = !typed_;
    page_->ui.Get<QLineEdit>(1003)->setText(typed_ ? "P*" : "P");
    QApplication::processEvents();  // the repaint the keystroke asks for
    Login().serviceParams = others;
    if (page_->list()->count() == 0) CheckFailed(__LINE__);
  }
  void Raw() {
    if (!raw_.IsOpen()) {
      ConnectionParams p = g_params;
      p.database = db_;
      if (Connect(raw_, p) != 0) std::exit(1);
    }
    PatientFilter f;
    InitPatientFilter(f);
    f.useNames = 1, f.LNAMEMask = "P*";
    RawFetch(raw_.get(), SelectPatientsSql(f, EscapePlain));
  }

 private:
  void Open() {
    Login().currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);
    page_ = std::make_unique<WCDMain_Patients>(nullptr);
    page_->resize(1000, 600);
    page_->show();
    QApplication::processEvents();
  }
  std::string db_;
  std::unique_ptr<WCDMain_Patients> page_;
  DbConnection raw_;
  bool typed_ = false;
};

Measurement PatientsPageMeasurement(int patients) {
  auto run = std::make_shared<PatientsPageRun>(patients);
  return {"PatientsPageRefresh/" + std::to_string(patients), [run](MYSQL*) { run->Raw(); },
          [run](MYSQL*) { run->Ours(); }, false};
}
// ---- samples editor ----

// A data folder of its own with 10,000 location folders: 10 freezers, 9
// shelves each, 110 boxes on every shelf.
bool g_locationsMade = false;

const std::string& LocationsDataFolder() {
  static const std::string dir = [] {
    g_locationsMade = true;
    std::string d = (std::filesystem::temp_directory_path() / ("kovra-bench-locations-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(d);
    for (int f = 1; f <= 10; ++f)
      for (int s = 1; s <= 9; ++s)
        for (int b = 1; b <= 110; ++b)
          std::filesystem::create_directories(d + "/Locations/Морозильник " + std::to_string(f) + " (-80)/Полка " +
                                              std::to_string(s) + "/Коробка " + std::to_string(b));
    return d;
  }();
  return dir;
}

// The page of a superuser, its patient fields matching 250 patients (1,000
// samples with 3,000 analyses), nothing chosen in the patient combo, so that
// "=>" loads them all.
// Logged in as a superuser, as the pages expect, once.
void LogInForPages() {
  static const bool done = [] {
    seams::SetTestMode(true);
    Configuration cfg;
    cfg.dataFolder = LocationsDataFolder();
    SetAppConfig(cfg);
    LoginContext& lc = Login();
    lc.connection = Open();
    lc.currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);
    ServiceAccount service;
    LoadServiceAccount(std::filesystem::path(g_passwordFile).parent_path().string(), service);
    lc.serviceParams = g_params;
    lc.serviceParams.user = service.user;
    lc.serviceParams.password = service.password;
    return true;
  }();
  (void)done;
}

WCDMain2_SamplesEdit& SamplesPage() {
  static WCDMain2_SamplesEdit* page = [] {
    LogInForPages();
    auto* p = new WCDMain2_SamplesEdit(nullptr);
    p->ui.SetText(1003, "Patient 1???");
    p->ui.SetText(1001, "8.1.1960-14.1.1960");
    p->ui.SetSelection(1000, -1);
    return p;
  }();
  return *page;
}

std::string SamplesEditorSql() {
  PatientSelection s;
  s.lname.text = "Patient 1???";
  s.birth = "8.1.1960-14.1.1960";
  SampleFilter sf;
  ClearSampleFilter(sf);
  sf.LOCDESCRMask = sf.DESCRMask = "*";
  return SelectCombinedSql(
      BuildSamplesPatientFilter(s, PatientFieldsShownTo(PRIV_SUPERUSER, PatientFieldsPage::kSamplesEditor)), sf,
      EscapePlain);
}

// The distinct samples the samples editor's statement finds (column 12 is
// the sample's ID), read once: what "=>" must list.
size_t SamplesEditorCount() {
  static const size_t n = [] {
    DbConnection c = Open();
    const std::string sql = SamplesEditorSql();
    if (mysql_real_query(c.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) CheckFailed(__LINE__);
    MYSQL_RES* r = mysql_store_result(c.get());
    std::set<std::string> ids;
    while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) ids.insert(row[12] ? row[12] : "");
    if (r) mysql_free_result(r);
    return ids.size();
  }();
  return n;
}

std::vector<Measurement> SamplesMeasurements() {
  std::vector<Measurement> m = {
      {"SamplesEditorLoad", [](MYSQL* c) { RawFetch(c, SamplesEditorSql()); },
       [](MYSQL*) {
         WCDMain2_SamplesEdit& page = SamplesPage();
         page.OnLoadSamples();
         const size_t n = SamplesEditorCount();
         if (n == 0 || page.samples().size() != n || static_cast<size_t>(page.ui.Count(1156)) != n)
           CheckFailed(__LINE__);
       },
       false, nullptr, [] { SamplesPage(), SamplesEditorCount(); }},
      {"LocationTreeLoad",
       [](MYSQL*) {
         size_t n = 0;
         for (auto it = std::filesystem::recursive_directory_iterator(LocationsFolder(LocationsDataFolder()));
              it != std::filesystem::recursive_directory_iterator(); ++it)
           n += it->is_directory() ? 1 : 0;
         if (n != 10000) CheckFailed(__LINE__);
       },
       [](MYSQL*) {
         static CWLocationTree tree;
         tree.LoadLocations(LocationsDataFolder());
         if (tree.root()->childCount() != 10) CheckFailed(__LINE__);
       },
       false, nullptr, [] { LocationsDataFolder(); }},
      PatientsPageMeasurement(Patients()),
  };
  // At scale 10 Kovra itself holds the large list.
  if (Patients() != kLargePatients) m.push_back(PatientsPageMeasurement(kLargePatients));
  return m;
}

// ---- search pages and results windows ----

WCDMain2_SamplesSearch& SampleSearchPage() {
  static WCDMain2_SamplesSearch* page = [] {
    LogInForPages();
    return new WCDMain2_SamplesSearch(nullptr);
  }();
  return *page;
}

// The analysis search page with the bench's 40 result bounds typed in.
WCDMain2_AnalysisSearch& AnalysisSearchPage() {
  static WCDMain2_AnalysisSearch* page = [] {
    LogInForPages();
    auto* p = new WCDMain2_AnalysisSearch(nullptr);
    const SampleFilter bounds = BoundsFilter();
    for (int i = 0; i < kResultCount; ++i) {
      const double lo = bounds.RESMin[static_cast<size_t>(i)], hi = bounds.RESMax[static_cast<size_t>(i)];
      if (lo == -2e30 && hi == 2e30) continue;
      p->OnScroll(ScrollAction::Thumb, std::min(i, WCDMain2_AnalysisSearch::kLastFirstRow));
      const int row = i - p->firstRow();
      if (lo != -2e30) p->ui.SetText(1039 + row, FormatG(lo));
      if (hi != 2e30) p->ui.SetText(1050 + row, FormatG(hi));
    }
    return p;
  }();
  return *page;
}

std::string PlainSearchSql() {
  PatientFilter pf;
  InitPatientFilter(pf);
  SampleFilter sf;
  ClearSampleFilter(sf);
  return SelectCombinedSql(pf, sf, EscapePlain);
}

// Every generated sample (20,000), as a search hands them to a window.
const std::vector<SampleRecord>& AllSamples() {
  static const std::vector<SampleRecord> all = [] {
    auto found = SampleSearchPage().SearchBySamplePage();
    if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
    return *found;
  }();
  return all;
}

// A card of a window on the first hundred samples, painted once.
WCDSample* ResultsCard() {
  static WCDSample* card = [] {
    static ResultsLinks links;
    std::vector<SampleRecord> some(AllSamples().begin(), AllSamples().begin() + 100);
    auto* window = new WCDSamplesShow(nullptr, some, links);
    window->resize(600, 700);
    window->cards().front()->grab();
    return window->cards().front();
  }();
  return card;
}

// The whole-collection search cancelled from its dialog 200 ms into its
// read, as a user would at this size of data: its statement must leave the
// server's process list, and the next search must find every sample.
void CancelledSearch() {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  WCDMain2_SamplesSearch& page = SampleSearchPage();
  constexpr int64_t kStep = 4;  // the dialog's steps are 50 ms
  seams::CancelProgressAt(kStep);
  const auto start = Clock::now();
  if (page.SearchBySamplePage() || seams::Progresses().back().cancelledAt != kStep) CheckFailed(__LINE__);
  const double back = msSince(start);
  const std::string running = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                              Login().serviceParams.user + "' AND INFO IS NOT NULL";
  const auto asked = Clock::now();
  while (RootValue(running) != "0") {
    if (msSince(asked) > 5000) CheckFailed(__LINE__);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double gone = msSince(asked);
  const auto again = Clock::now();
  const auto found = page.SearchBySamplePage();
  if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
  std::printf("SearchToResults/plain cancelled at 200 ms: the page back %.0f ms after the search began, its statement "
              "gone from the server's process list %.0f ms later; the next search found all %zu samples in %.0f ms\n",
              back, gone, found->size(), msSince(again));
}

std::vector<Measurement> ResultsMeasurements() {
  const std::string plain = PlainSearchSql(), bounds = SelectSamplesSql(BoundsFilter(), EscapePlain);
  const std::string orderedPlain = ServerOrdered(plain, kCombinedOrder);
  const std::string orderedBounds = ServerOrdered(bounds, kSamplesOrder);
  std::vector<Measurement> m = {
      {"SearchToResults/plain", [=](MYSQL* c) { RawFetch(c, orderedPlain); },
       [](MYSQL*) {
         auto found = SampleSearchPage().SearchBySamplePage();
         if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, orderedPlain); }, [] { SampleSearchPage(); }},
      {"SearchToResults/bounds", [=](MYSQL* c) { RawFetch(c, orderedBounds); },
       [](MYSQL*) {
         auto kept = AnalysisSearchPage().FindSamples();
         if (!kept || kept->empty()) CheckFailed(__LINE__);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, orderedBounds); }, [] { AnalysisSearchPage(); }},
      // A window on every sample, from its creation to the first painted
      // cards, against the raw reads of their patients one by one.
      {"ResultsWindowOpen",
       [](MYSQL* c) {
         for (long id = 1; id <= Patients(); ++id) RawFetch(c, "SELECT * FROM patients WHERE ID = " + std::to_string(id) + ";");
       },
       [](MYSQL*) {
         ResultsLinks links;
         WCDSamplesShow window(nullptr, AllSamples(), links);
         window.resize(1000, 600);
         for (WCDSample* card : window.cards()) benchmark::DoNotOptimize(card->grab());
       },
       false, nullptr, [] { AllSamples(); }},
      // One card's paint with its result rows, against drawing the same
      // lines of text with a plain painter.
      {"CardPaint",
       [](MYSQL*) {
         static WCDSample& card = *ResultsCard();
         QImage image(card.size(), QImage::Format_RGB32);
         QPainter p(&image);
         p.setFont(card.font());
         int y = 20;
         for (const std::string& line : card.shownTexts()) p.drawText(2, y += 18, FromCp(line));
       },
       [](MYSQL*) {
         static WCDSample& card = *ResultsCard();
         QImage image(card.size(), QImage::Format_RGB32);
         card.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);  // its own paint, no children
       },
       false, nullptr, [] { ResultsCard(); }},
  };
  m[0].rawBinaryUnordered = [=](MYSQL* c) { RawBinaryFetch(c, plain); };
  m[1].rawBinaryUnordered = [=](MYSQL* c) { RawBinaryFetch(c, bounds); };
  return m;
}

// ---- from the login button to the main window ----

// How many storage-place trees a main window loads: the raw side walks the
// locations folder as often.
size_t& LoginLocationTrees() {
  static size_t trees = 0;
  return trees;
}

// What the login button does for a superuser: the user's connection, its
// record read over the service account, and a main window whose pages have
// all filled their lists, shown and painted.
void LogInToMainWindow() {
  LogInForPages();
  LoginContext& lc = Login();
  lc.connection.Close();
  ConnectionParams user = g_params;
  if (Connect(lc.connection, user) != 0) std::exit(1);
  lc.serviceParams.applicationUser = user.user;
  UserRecord record;
  if (LoadUserRecord(&lc.serviceParams, user.user, record) != 0) CheckFailed(__LINE__);
  lc.currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);  // every page
  WCDMain main(nullptr);
  main.resize(1100, 700);
  main.show();
  QApplication::processEvents();
  benchmark::DoNotOptimize(main.grab());
  static const size_t trees = [&] { return static_cast<size_t>(main.findChildren<CWLocationTree*>().size()); }();
  LoginLocationTrees() = trees;
}

// The selects a login makes, in either protocol, as the server's general
// log saw them once: the raw side runs the same on one connection.
const std::vector<std::string>& LoginSelects() {
  static const std::vector<std::string> selects = [] {
    MYSQL* root = RootForBench();
    Run(root, "SET GLOBAL log_output = 'TABLE'");
    Run(root, "TRUNCATE TABLE mysql.general_log");
    Run(root, "SET GLOBAL general_log = ON");
    LogInToMainWindow();
    Run(root, "SET GLOBAL general_log = OFF");
    Run(root, "SELECT argument FROM mysql.general_log WHERE command_type IN ('Query', 'Execute') "
              "AND user_host NOT LIKE 'root%' AND argument LIKE 'SELECT%' ORDER BY event_time");
    std::vector<std::string> sql;
    MYSQL_RES* r = mysql_store_result(root);
    while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) sql.emplace_back(row[0], mysql_fetch_lengths(r)[0]);
    if (r) mysql_free_result(r);
    if (sql.empty()) CheckFailed(__LINE__);
    std::printf("LoginToMainWindow: %zu selects, %zu storage-place trees\n", sql.size(), LoginLocationTrees());
    return sql;
  }();
  return selects;
}

std::vector<Measurement> LoginMeasurements() {
  return {
      {"LoginToMainWindow",
       [](MYSQL*) {
         DbConnection c = Open();
         for (const std::string& sql : LoginSelects()) RawFetch(c.get(), sql);
         for (size_t t = 0; t < LoginLocationTrees(); ++t) {
           size_t n = 0;
           for (auto it = std::filesystem::recursive_directory_iterator(LocationsFolder(LocationsDataFolder()));
                it != std::filesystem::recursive_directory_iterator(); ++it)
             n += it->is_directory() ? 1 : 0;
           benchmark::DoNotOptimize(n);
         }
       },
       [](MYSQL*) { LogInToMainWindow(); }, false, nullptr, [] { LoginSelects(); }},
  };
}

}  // namespace kovra::bench
