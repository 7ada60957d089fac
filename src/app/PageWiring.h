#pragma once
// Every link between windows, in one place: which page's notice reaches
// which other page, and who answers a page's questions. Pages never include
// the main window; the main window wires them once it has created them.
namespace kovra {

class CKovraDlg;
class WCDMain;
class WCDMain_Users;

// Wires the pages the main window created; a page that does not exist gets
// no wire. login may be null.
void WirePages(WCDMain& main, CKovraDlg* login);

// The users page and the login window: new users' names checked against the
// login list, and the list refilled after every change.
void WireUsersPage(WCDMain_Users& users, CKovraDlg* login);

// The editors' imports: what reloads, and the results window they open.
void WireImports(WCDMain& main);

}  // namespace kovra
