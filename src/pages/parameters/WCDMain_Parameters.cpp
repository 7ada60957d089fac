/*
 * Offers one button that lets the user pick a font and stores it in the data folder. The click
 * opens a font dialog on the current record, turns the accepted choice back into a record and
 * writes it; a failed write ends in a message box.
 */
#include "pages/parameters/WCDMain_Parameters.h"

#include <QFontDialog>

#include "frame/Seams.h"
#include "config/CommonFont.h"
#include "config/configuration.h"

namespace kovra {
namespace {

const ControlSpec kControls[] = {
    {1002, Kind::Button, "Общий фонт", {7, 7, 70, 14}},
};
const WindowTemplate kTemplate{143, nullptr, 560, 320, kControls};
const Event<WCDMain_Parameters> kEvents[] = {{1002, On::Clicked, &WCDMain_Parameters::OnCommonFont}};

}  // namespace

std::string CommonFontPath(const std::string& dataFolder) { return dataFolder + "/pars/DefaultLogFont.bin"; }

// commonFont is kept by reference, so the caller's record must outlive the page.
WCDMain_Parameters::WCDMain_Parameters(QWidget* parent, const FontRecord& commonFont)
    : Page(parent, kTemplate), commonFont_(commonFont) {
  ui.Connect<WCDMain_Parameters>(this, kEvents);
}

// The new font is written for the next login; the open window keeps its own.
void WCDMain_Parameters::OnCommonFont() {
  // The record is not updated after a choice, so reopening the dialog starts from the owner's font
  // again.
  QFontDialog dlg(FontFromRecord(commonFont_), this);
  dlg.setOption(QFontDialog::DontUseNativeDialog);
  dlg.setOption(QFontDialog::ScalableFonts);
  if (RunModal(dlg) != QDialog::Accepted) return;
  const FontRecord chosen = RecordFromFont(dlg.selectedFont(), commonFont_);
  const std::string path = CommonFontPath(AppConfig().dataFolder);
  switch (WriteFontRecordFile(path, chosen)) {
    case FontWriteResult::kOk: break;
    case FontWriteResult::kCannotOpen:
      MessageBox(this, QString::fromStdString(path), MsgButtons::Ok, "Не могу открыть файл(81432)");
      break;
    case FontWriteResult::kNothingWritten:
      MessageBox(this, "(195305)Не получается записать на диск. Возможно диск переполнен.", MsgButtons::Ok, QString());
      break;
  }
}

}  // namespace kovra
