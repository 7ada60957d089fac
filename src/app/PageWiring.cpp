#include "app/PageWiring.h"

#include <algorithm>

#include "app/CKovraDlg.h"
#include "app/SampleScan.h"
#include "app/WCDMain.h"
#include "pages/import/WCD_Import.h"
#include "pages/locations/ContentsMove.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra {

void WireUsersPage(WCDMain_Users& users, CKovraDlg* login) {
  if (!login) {
    // Without a login window no name is taken yet as far as it knows.
    users.loginNames.Wire([] { return std::vector<std::string>{}; });
    return;
  }
  users.loginNames.Wire([login] { return login->UserIds(); });
  QObject::connect(&users, &WCDMain_Users::usersChanged, login, &CKovraDlg::FillUserList);
}

// Results windows ask the second search pages; the analysis search pages
// take their sample restriction from the first sample search page.
void WireSearchPages(WCDMain& main) {
  auto* samples1 = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
  auto* samples2 = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch2);
  auto* analyses1 = main.PageAs<WCDMain2_AnalysisSearch>(PageId::AnalysisSearch);
  auto* analyses2 = main.PageAs<WCDMain2_AnalysisSearch>(PageId::AnalysisSearch2);
  if (!samples1 || !samples2 || !analyses1 || !analyses2) return;
  for (ResultsLinks* links : {&samples1->results, &samples2->results, &analyses1->results, &analyses2->results}) {
    links->samples2.Wire([samples2] { return samples2->Narrowing(); });
    links->analyses2.Wire([analyses2] { return analyses2->Narrowing(); });
    links->commonFont = &main.commonFont;
  }
  for (WCDMain2_AnalysisSearch* a : {analyses1, analyses2})
    a->samplesPage.Wire([samples1] { return samples1->SearchBySamplePage(); });
}

void WirePages(WCDMain& main, CKovraDlg* login) {
  if (auto* users = main.PageAs<WCDMain_Users>(PageId::Users)) WireUsersPage(*users, login);
  WireSearchPages(main);
  // After an add on the patients page (whatever became of it) the pages
  // with patient lists reload them: the samples editor (when it exists) and
  // the first sample search. The user did not ask them to: they do it
  // without a word when the server cannot be read.
  if (auto* patients = main.PageAs<WCDMain_Patients>(PageId::Patients)) {
    if (auto* editor = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit))
      QObject::connect(patients, &WCDMain_Patients::patientsChanged, editor,
                       [editor] { editor->FillPatientList(PatientPicker::Tell::Quiet); });
    if (auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch))
      QObject::connect(patients, &WCDMain_Patients::patientsChanged, search,
                       [search] { search->FillWithAllPatients(PatientPicker::Tell::Quiet); });
  }
  // "Перейти к анализам": the analyses editor's tab, on the sample.
  auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  if (samples && analyses)
    QObject::connect(samples, &WCDMain2_SamplesEdit::analysesRequested, &main, [&main, analyses](uint64_t id) {
      main.SelectPage(PageId::AnalysisEdit);
      analyses->OpenSample(id);
    });
  // "Переместить содержимое…" in the samples editor's tree; the editor and
  // every open results window show the samples' new places afterwards.
  if (samples)
    OfferContentsMove(samples->tree(), samples, [samples, &main](const MovePlan& plan) {
      samples->ReloadSamples();
      for (WCDSamplesShow* w : main.findChildren<WCDSamplesShow*>()) w->PlacesMoved(plan);
    });
  // "Код образца": a scanned code opens its sample; the field is cleared for
  // the next code once it did, and keeps a code that did not open.
  QObject::connect(&main, &WCDMain::sampleCodeEntered, &main, [&main](const std::string& code) {
    if (OpenScannedSample(main, code)) main.ClearSampleCode();
    else main.FocusSampleCode();
  });
  WireImports(main);
}

// "Из таблицы…" of either editor: the pages that list what it may have
// added read again (patients, the loaded samples, the shown sample's
// analyses; a page holding unsaved work keeps it), and a results window of
// the first sample search opens on the imported samples (for roles that
// search).
void WireImports(WCDMain& main) {
  auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
  auto imported = [samples, analyses, search](const std::vector<uint64_t>& ids) {
    if (samples && !samples->HasUnsavedChanges() && !samples->newRecordMode()) {
      samples->FillPatientList();
      if (!samples->samples().empty()) samples->OnLoadSamples();
    }
    if (analyses)
      if (const auto shown = analyses->loadedSample();
          shown && std::find(ids.begin(), ids.end(), *shown) != ids.end() && !analyses->HasUnsavedChanges())
        analyses->OpenSample(*shown);
    if (search) {
      search->FillWithAllPatients();
      ShowImportedSamples(search, search->results, ids);
    }
  };
  if (samples) QObject::connect(samples, &WCDMain2_SamplesEdit::rowsImported, &main, imported);
  if (analyses) QObject::connect(analyses, &WCDMain2_AnalysisEdit::rowsImported, &main, imported);
}

}  // namespace kovra
