#pragma once
// The window a user works in while logged in: a tab strip with the pages the
// user's privileges allow.
#include <map>
#include <string>

#include "app/TabStrip.h"
#include "app/main_tabs.h"
#include "config/font_record.h"
#include "frame/Windows.h"

namespace kovra {

class CKovraDlg;

namespace main_ids {
enum : int { kTabs = 1003, kExit = 1, kCodeLabel = 1004, kCode = 1005 };
}  // namespace main_ids

class WCDMain : public Dialog {
  Q_OBJECT
 public:
  // login: the login window that runs this one, whose list of login names
  // the users page reads and refills; null where there is none (tests).
  explicit WCDMain(QWidget* parent, CKovraDlg* login = nullptr);

  // Anchors the window's own controls, then fits every page into the tab
  // strip's display area.
  void LayoutControls(int width, int height);
  // Shows the page whose tab index is given and hides the others.
  void ShowPage(int tabIndex);
  // Selects a page's tab (and so shows the page); false when it has none.
  bool SelectPage(PageId id);

  TabStrip* tabs() const;
  // The page object, or null when it was not created (samples editor without its tab).
  QWidget* page(PageId id) const;
  template <class P>
  P* PageAs(PageId id) const { return static_cast<P*>(page(id)); }
  // -1 when the page has no tab.
  int tabIndex(PageId id) const;

  void OnExit();
  // Enter in "Код образца": the code goes to whoever the wiring named.
  void OnSampleCode();
  // Focuses "Код образца" with its text selected, for the next scan.
  void FocusSampleCode();
  void ClearSampleCode();
  // Every page's unsaved work settled, each page shown while it asks; false
  // when the user chose to stay (or a save failed).
  bool SettleAllPages();
  // The close box ends the session too, after the same questions.
  void reject() override;

  // The common font of the sample cards, loaded once per login.
  FontRecord commonFont;

 signals:
  // A code typed or scanned into "Код образца" and ended with Enter (cp1251).
  void sampleCodeEntered(const std::string& code);

 protected:
  void OnSize() override;
  // Enter and Esc inside a page never end the session: only "Выйти" and
  // closing the window do.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void CreatePages(const std::vector<PageId>& tabs);
  void SetMinimumSize();
  void InitCommonFont();

  std::map<PageId, QWidget*> pages_;
  std::map<PageId, int> tabIndex_;
};

// DefaultLogFont.bin, else the system's message font; false when neither
// could be had.
bool LoadCommonFont(FontRecord& description);

// The title for a logged-in user (cp1251 names).
QString MainTitle(const UserRecord& user);

}  // namespace kovra
