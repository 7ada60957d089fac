// The analyses editor's imports: result values from the clipboard or from a
// text file into the analysis the import adds, and the text that
// "Анализировать" puts on the clipboard.
#include <QFile>

#include <filesystem>
#include <fstream>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/messages.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/shared/plural_text.h"
#include "pages/shared/value_import.h"

namespace kovra {
namespace {

using namespace analysis_edit;

const char kAnalyseText[] = "Анализ не реализован";

}  // namespace

std::string WCDMain2_AnalysisEdit::ReadClipboardText() {
  QString text;
  if (!ReadClipboard(text)) {
    MessageBox(this, QString::fromUtf8(msg::kNoClipboard));
    return {};
  }
  return text.toStdString();  // whole, as UTF-8
}

void WCDMain2_AnalysisEdit::PutAnalyseText() {
  // The file is written only where no one else's file or link stands.
  WriteClipFile(TempFolder(), Cp(kAnalyseText));
  if (!WriteClipboard(QString::fromUtf8(kAnalyseText))) MessageBox(this, QString::fromUtf8(msg::kNoClipboard));
}

void WCDMain2_AnalysisEdit::OnAnalyse() {
  PutAnalyseText();
  MessageBox(this, "Анализ не реализован\n(соотв.запись помещена в буфер обмена)");
}

// The values go into a new analysis, or into the one just added (then
// without the message that another new analysis needs a save first: the
// import is what the new analysis is for); never into the analysis shown
// when the Add did not happen.
bool WCDMain2_AnalysisEdit::StartImport() {
  if (!MayImport(Login().currentUser.ROLE, justAdded_)) {
    MessageBox(this, "Данному пользователю запрещено редактировать данные анализов.\nДанные анализов введены не будут.");
    return false;
  }
  return Add() != AddResult::kStopped;
}

void WCDMain2_AnalysisEdit::FinishImport() {
  const int selected = ui.Selection(kType);
  WriteRows(edit_, selected < 0 ? 0 : selected, false);
  modified_ = true;
}

void WCDMain2_AnalysisEdit::ImportFromClipboard() {
  if (!StartImport()) return;
  std::array<double, kResultCount> values;
  values.fill(kEmptiedValue);
  const int n = ParseClipboardValues(ReadClipboardText(), values);
  if (n < kResultCount)
    MessageBox(this, QString::fromUtf8("Из буфера обмена считано только " +
                                       PluralText(n, "значение", "значения", "значений")));
  edit_.RES = values;
  FinishImport();
}

void WCDMain2_AnalysisEdit::ImportFromFile() {
  if (!StartImport()) return;
  const QString path = OpenFileName(this, QString(), TextFiles());
  if (path.isEmpty()) return;
  const std::string onDisk = QFile::encodeName(path).toStdString();
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(onDisk, ec)) in.open(onDisk, std::ios::binary);
  if (!in.is_open()) {
    MessageBox(this, QString::fromUtf8(msg::kCannotOpenFile));
    return;
  }
  if (ReadValueFile(in, edit_.RES) < kResultCount) MessageBox(this, "Не удается считать все значения");
  FinishImport();
}

}  // namespace kovra
