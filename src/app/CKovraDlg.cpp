/*
 * Shows the login window, which lists the database's users and opens the main window for the one
 * who logs in. Two sets of connection parameters live in the shared Login() context: the service
 * account's, used to fill the user list, and the typed user's, used for the session. The
 * constructor loads the configuration and service account before the first list query, since both
 * feed it. Each login attempt that reaches the server ends by dropping the user's parameters and
 * refilling the list.
 */
#include "app/CKovraDlg.h"

#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/CAboutDlg.h"
#include "frame/Seams.h"
#include "app/UiSetup.h"
#include "frame/UiText.h"
#include "app/WCDMain.h"
#include "config/configuration.h"
#include "db/dblog.h"
#include "db/login_context.h"

namespace kovra {
namespace {

using namespace login_ids;

// Controls with id -1 are plain labels that no event refers to. Rectangles are x, y, width,
// height: 86 + 120 and 140 + 66 both end at 206, leaving a margin of 10 in the width of 216.
const ControlSpec kControls[] = {
    {-1, Kind::Label, "Имя пользователя", {10, 12, 72, 9}},
    {kUserList, Kind::ComboEdit, "", {86, 10, 120, 13}},
    {-1, Kind::Label, "Пароль", {10, 31, 72, 9}},
    {kPassword, Kind::Password, "", {86, 29, 120, 13}},
    {kLogin, Kind::DefButton, "Войти в систему", {40, 55, 90, 15}},
    {kExit, Kind::Button, "Выйти", {140, 55, 66, 15}},
};
const WindowTemplate kTemplate{102, "Генетическая база данных", 216, 80, kControls};

const Event<CKovraDlg> kEvents[] = {
    {kLogin, On::Clicked, &CKovraDlg::OnLogin},
    {kUserList, On::Activated, &CKovraDlg::OnUserSelected},
    {kExit, On::Clicked, &CKovraDlg::OnExit},
};

}  // namespace

CKovraDlg::CKovraDlg(const std::string& dataFolder, QWidget* parent)
    : Dialog(parent, kTemplate), dataFolder_(dataFolder) {
  ui.Connect<CKovraDlg>(this, kEvents);
  setFixedSize(size());

  // An unset or empty TEMP is skipped, and a failure to create the folder lands in ec and is
  // ignored, so startup goes on.
  if (const char* temp = std::getenv("TEMP"); temp && *temp) {
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
  }
  DbLog::SetPath(dataFolder_);

  // The system menu of the original: here the window's context menu and F1.
  auto* about = new QAction(QStringLiteral("&About Kovra..."), this);
  about->setShortcut(QKeySequence::HelpContents);
  connect(about, &QAction::triggered, this, &CKovraDlg::OnAbout);
  // The shortcut and the context menu both work from the window's own action list; without this
  // neither would reach OnAbout.
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  SetAppConfig(ReadConfiguration(dataFolder_));
  if (!std::filesystem::is_directory(dataFolder_))
    MessageBox(this, QStringLiteral("Не удается создать папку данных %1").arg(QString::fromStdString(dataFolder_)));

  setWindowTitle(QStringLiteral("Программный комплекс \"Тарвел\""));
  setWindowIcon(AppIcon());

  // A problem is only reported. The window still opens, and the list query runs with whatever
  // service_ holds.
  std::string problem = LoadServiceAccount(dataFolder_, service_);
  if (!problem.empty()) MessageBox(this, QString::fromStdString(problem));
  FillServiceParams();
  FillUserList();
  ui.SetText(kPassword, "");
}

CKovraDlg::~CKovraDlg() = default;

void CKovraDlg::FillServiceParams() {
  const Configuration& cfg = AppConfig();
  ConnectionParams& p = Login().serviceParams;
  p.host = cfg.HostIP;
  p.port = cfg.HostPort;
  p.database = LoginSchema(cfg.DBName);  // the login list's one view
  p.user = service_.user;
  p.password = service_.password;
  p.tls = service_.tls;
  p.ioTimeout = static_cast<unsigned>(cfg.DBTimeout);
}

void CKovraDlg::FillUserList() { RefillList(false); }

// With clearFirst the old names go before connecting, so a failed connection leaves an empty list;
// without it they would stay.
void CKovraDlg::RefillList(bool clearFirst) {
  auto* list = ui.Get<QComboBox>(kUserList);
  if (clearFirst) list->clear();
  DbConnection service;
  if (Connect(service, Login().serviceParams) != 0) {
    QString text = QStringLiteral("Не удается получить список пользователей из базы данных");
    if (service.FailedOnTls()) text += "\n\n" + QString::fromUtf8(kTlsFailureText);
    MessageBox(this, text);
    return;
  }
  UserFilter f;
  InitUserFilter(f);
  std::vector<UserRecord> users;
  ListUsers(service.get(), f, users);
  list->clear();  // empties the name field too
  for (size_t i = 0; i < users.size(); ++i) list->insertItem(static_cast<int>(i), FromCp(users[i].ID));
  // Qt makes the first item inserted into an empty combo box current, which would put that user's
  // name in the edit field.
  list->setEditText(QString());
}

std::vector<std::string> CKovraDlg::UserIds() const {
  std::vector<std::string> ids;
  auto* list = ui.Get<QComboBox>(kUserList);
  for (int i = 0; i < list->count(); ++i) ids.push_back(ToCpOrEmpty(list->itemText(i)));
  return ids;
}

void CKovraDlg::OnLogin() {
  LoginContext& lc = Login();
  std::string name = ui.Text(kUserList), password = ui.Text(kPassword);
  // A length equal to the limit passes. Refusal comes before the login context is touched.
  if (name.size() > kConnectionParamMax || password.size() > kConnectionParamMax) {
    MessageBox(this, QStringLiteral("Имя пользователя и пароль не могут быть длиннее %1 символов")
                         .arg(kConnectionParamMax));
    return;
  }
  lc.loginName = name;
  const Configuration& cfg = AppConfig();
  lc.userParams = ConnectionParams{cfg.HostIP, name, password, cfg.DBName, cfg.HostPort, service_.tls, {}};
  lc.userParams.ioTimeout = static_cast<unsigned>(cfg.DBTimeout);
  FillServiceParams();

  if (Connect(lc.connection, lc.userParams) != 0) {
    ui.SetText(kPassword, "");
    MessageBox(this, lc.connection.FailedOnTls() ? QString::fromUtf8(kTlsFailureText)
                                                 : QStringLiteral("Некорректное имя пользователя или пароль"));
  } else {
    // Reads after login are the user's own, through the read views.
    lc.readParams = lc.userParams;
    // The copy differs from userParams only in its schema, so it must follow the timeout
    // assignment above.
    lc.readParams.database = ReadSchema(cfg.DBName);
    ClearUserRecord(lc.currentUser);
    LoadUserRecord(&lc.readParams, lc.loginName, lc.currentUser);
    {
      // The inner block destroys the main window before the connection is closed.
      WCDMain main(this, this);
      RunModal(main);
    }
    lc.connection.Close();
    ui.SetText(kPassword, "");
    ClearUserRecord(lc.currentUser);
  }
  // Reached after a failed login as well as after a finished session.
  lc.userParams.password.clear();
  lc.readParams = {};
  RefillList(true);
}

void CKovraDlg::OnUserSelected() { ui.SetText(kPassword, ""); }

void CKovraDlg::OnExit() { accept(); }

void CKovraDlg::OnAbout() {
  CAboutDlg about(this);
  RunModal(about);
}

}  // namespace kovra
