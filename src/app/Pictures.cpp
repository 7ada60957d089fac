#include "app/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/CAboutDlg.h"
#include "app/CKovraDlg.h"
#include "frame/Seams.h"
#include "app/WCDMain.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"
#include "controls/WCEditInt.h"
#include "db/login_context.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/search/WCDSample.h"
#include "pages/search/WCDSamplesShow.h"
#include "pages/users/UserEditors.h"
#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "db/patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/document_store.h"

namespace kovra {
namespace {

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

// The demo user holding a role, or a stand-in with that role.
UserRecord UserWithRole(RoleFlags role, const char* fallbackId) {
  UserFilter f;
  InitUserFilter(f);
  std::vector<UserRecord> users;
  ListUsers(Login().connection.get(), f, users);
  for (auto& u : users)
    if (u.ROLE == NormaliseRoleFlags(role)) return u;
  return UserRecord{fallbackId, "", "", "", "", NormaliseRoleFlags(role)};
}

}  // namespace

Shooter::Shooter(const std::string& dir) : dir_(QString::fromStdString(dir)) {}

void Shooter::Shoot(QWidget& w, const QString& name) {
  w.show();
  QApplication::processEvents();
  QString path = dir_ + "/" + name + ".png";
  if (w.grab().save(path)) std::printf("%s\n", path.toLocal8Bit().constData());
  else std::fprintf(stderr, "kovra: cannot write %s\n", path.toLocal8Bit().constData());
  w.hide();
}

int RenderPictures(const std::string& dataFolder, const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir));
  seams::SetTestMode(true);
  Shooter shoot(dir);

  CWDate date(nullptr, "5.3.2012");
  shoot.Shoot(date, "CWDate");
  CWDateInterval interval(nullptr, "[1.1.2012 - 15.3.2012]");
  shoot.Shoot(interval, "CWDateInterval");
  {
    QWidget fields;
    fields.setFont(DialogFont());
    fields.resize(DlgToPixels(190, 44));
    WCEditInt dateField(&fields, WCEditInt::kDate), intervalField(&fields, WCEditInt::kInterval);
    dateField.setText("5.3.2012");
    intervalField.setText("1.1.2012-15.3.2012");
    dateField.setGeometry(DlgToPixels({7, 7, 80, 13}));
    intervalField.setGeometry(DlgToPixels({7, 24, 120, 13}));
    shoot.Shoot(fields, "WCEditInt");
  }

  CKovraDlg login(dataFolder);
  shoot.Shoot(login, "CKovraDlg");
  CAboutDlg about(&login);
  shoot.Shoot(about, "CAboutDlg");

  LoginContext& lc = Login();
  lc.userParams = lc.serviceParams;
  lc.userParams.user = "Administrator";
  lc.userParams.password = AdminPassword();
  if (Connect(lc.connection, lc.userParams) != 0) {
    std::fprintf(stderr, "kovra: cannot log in as Administrator for the pictures\n");
    return 1;
  }
  struct Role {
    const char* name;
    RoleFlags role;
  } roles[] = {{"superuser", PRIV_SUPERUSER}, {"view-users", PRIV_VIEW_USERS},
               {"add-analyses", PRIV_ADD_ANALYSES}};
  for (const Role& r : roles) {
    lc.currentUser = UserWithRole(r.role, r.name);
    WCDMain main(&login);
    shoot.Shoot(main, QString("WCDMain-") + r.name);
    if (int tab = main.tabIndex(PageId::Users); tab >= 0) {
      main.tabs()->bar()->setCurrentIndex(tab);
      shoot.Shoot(main, QString("WCDMain_Users-") + r.name);
    }
    if (int tab = main.tabIndex(PageId::Parameters); tab >= 0) {
      main.tabs()->bar()->setCurrentIndex(tab);
      shoot.Shoot(main, "WCDMain_Parameters");
    }
  }
  // The samples editor on the demo sample kept deepest in the Locations
  // tree (patient 13), for a superuser and for a user who may only move samples.
  {
    lc.currentUser = UserWithRole(PRIV_SUPERUSER, "superuser");
    WCDMain main(&login);
    main.SelectPage(PageId::SamplesEdit);
    auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
    for (int i = 0; i < samples->ui.Count(1000); ++i)
      if (samples->ui.ItemKey(1000, i) == 13) {
        samples->ui.SetSelection(1000, i);
        samples->OnPatientSelected(i);
      }
    shoot.Shoot(main, "WCDMain2_SamplesEdit-superuser");
  }
  {
    lc.currentUser = UserWithRole(PRIV_EDIT_SAMPLE_LOCATION, "location-only");
    WCDMain main(&login);
    main.SelectPage(PageId::SamplesEdit);
    auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
    samples->ui.SetText(1003, "13");
    samples->OnLoadSamples();
    shoot.Shoot(main, "WCDMain2_SamplesEdit-location-only");
  }
  // The analyses editor on the demo sample 1, at its last analysis (named
  // results, a description of two lines and a document).
  for (const Role& r : {Role{"superuser", PRIV_SUPERUSER}, Role{"results-only", PRIV_EDIT_ANALYSIS_RESULTS}}) {
    lc.currentUser = UserWithRole(r.role, r.name);
    WCDMain main(&login);
    auto* page = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
    if (!page || !main.SelectPage(PageId::AnalysisEdit)) continue;
    page->OpenSample(1);
    if (!page->analyses().empty()) page->OnNavigator(static_cast<int>(page->analyses().size()) - 1);
    shoot.Shoot(main, QString("WCDMain2_AnalysisEdit-") + r.name);
  }
  {
    // The patients page as a superuser and as a user who sees no personal data.
    const Role patientViews[] = {{"superuser", PRIV_SUPERUSER}, {"view-nonpersonal", PRIV_VIEW_ALL_NONPERSONAL}};
    for (const Role& r : patientViews) {
      lc.currentUser = UserWithRole(r.role, r.name);
      WCDMain main(&login);
      if (int tab = main.tabIndex(PageId::Patients); tab >= 0) {
        main.tabs()->bar()->setCurrentIndex(tab);
        shoot.Shoot(main, QString("WCDMain_Patients-") + r.name);
      }
    }
    // A new patient's editor (its provisional folder goes again unless a
    // document is in it), and a demo patient's for a status-only user.
    lc.currentUser = UserWithRole(PRIV_SUPERUSER, "superuser");
    PatientRecord fresh;
    fresh.ID = static_cast<uint64_t>(ProvisionalIdFrom(2012, 3, 5, 14, 7, 9, 250));
    {
      WCD_PatientEdit added(fresh, WCD_PatientEdit::kNew, &login);
      shoot.Shoot(added, "WCD_PatientEdit-new");
    }
    std::error_code ignored;
    std::filesystem::remove(NewPatientDocumentsFolder(dataFolder, static_cast<int32_t>(fresh.ID)), ignored);
    lc.currentUser = UserWithRole(PRIV_EDIT_PATIENT_STATUS, "status-only");
    PatientRecord stored;
    if (FetchPatient(stored, 1) != 0) stored = PatientRecord{1, "", "", "", {1958, 4, 12}, 0, 0, "", {}, "", {}, 1};
    WCD_PatientEdit status(stored, WCD_PatientEdit::kEdit, &login);
    shoot.Shoot(status, "WCD_PatientEdit-status-only");
  }
  // The search pages with criteria filled in, the results windows they
  // open, their cards in each display mode, and the report of the demo set.
  {
    lc.currentUser = UserWithRole(PRIV_SUPERUSER, "superuser");
    WCDMain main(&login);
    auto* samples = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
    auto* analyses = main.PageAs<WCDMain2_AnalysisSearch>(PageId::AnalysisSearch);
    main.resize(main.width() * 5 / 4, main.height() * 5 / 4);
    main.SelectPage(PageId::SamplesSearch);
    samples->ui.SetText(1003, Cp("Ив"));
    samples->ui.SetText(1096, "1.1.2011-31.12.2012");
    samples->ui.SetText(1092, "5");
    samples->ui.SetText(1098, "30");
    samples->ui.SetSelection(1157, 1);
    if (QTreeWidgetItem* freezer = samples->tree()->root()->child(0)) {
      samples->tree()->expandItem(freezer);
      samples->tree()->setCurrentItem(freezer);
    }
    shoot.Shoot(main, "WCDMain2_SamplesSearch");
    main.SelectPage(PageId::AnalysisSearch);
    analyses->ui.SetSelection(1002, 1);
    analyses->OnTypeChanged();
    analyses->ui.SetText(1039, "0,5");
    analyses->ui.SetText(1050, "2");
    analyses->ui.SetText(1076, "1.1.2011-31.12.2011");
    analyses->ui.SetChecked(1021, true);
    shoot.Shoot(main, "WCDMain2_AnalysisSearch");

    samples->OnClearAll();
    samples->OnSearch();
    const auto windows = samples->findChildren<WCDSamplesShow*>();
    if (!windows.isEmpty()) {
      WCDSamplesShow* w = windows.front();
      w->resize(DlgToPixels(640, 300));
      shoot.Shoot(*w, "WCDSamplesShow-2-cards");
      for (int i = 0; i < 3; ++i) w->OnAddCard();
      for (size_t i = 1; i < w->cards().size(); ++i)
        for (size_t k = 0; k < i; ++k) w->cards()[i]->OnNextSample();
      shoot.Shoot(*w, "WCDSamplesShow-5-cards");
      w->resize(DlgToPixels(420, 300));
      for (int mode : {0, 1, 2}) {
        w->ui.SetCheckState(1017, mode);
        w->OnDisplayMode();
        w->show();
        QApplication::processEvents();
        const QString path = QString::fromStdString(dir) + QString("/WCDSample-mode%1.png").arg(mode);
        if (w->cards().front()->grab().save(path)) std::printf("%s\n", path.toLocal8Bit().constData());
      }
      seams::AnswerFile(QString::fromStdString(dir + "/report-demo.txt"));
      w->OnWriteReport();
      std::printf("%s/report-demo.txt\n", dir.c_str());
      w->close();
    }
  }
  UserRecord sample = UserWithRole(PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS |
                                       PRIV_VIEW_ALL_NONPERSONAL, "petrov");
  WCD_UserEdit edit(sample, true, &login);
  shoot.Shoot(edit, "WCD_UserEdit");
  WCD_UserPrivEdit priv(&login, PRIV_VIEW_USERS | PRIV_ADD_PATIENTS);
  shoot.Shoot(priv, "WCD_UserPrivEdit");
  for (const auto& m : seams::Messages())
    std::fprintf(stderr, "kovra: message shown: %s\n", m.text.toLocal8Bit().constData());
  lc.connection.Close();
  return 0;
}

}  // namespace kovra
