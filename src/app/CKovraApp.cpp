/*
 * Keeps the login window on the stack and returns 0 whatever its modal result.
 */
#include "app/CKovraApp.h"

#include "app/CKovraDlg.h"
#include "frame/Seams.h"

namespace kovra {

int CKovraApp::InitInstance() {
  CKovraDlg dlg(dataFolder_);
  RunModal(dlg);
  return 0;
}

}  // namespace kovra
