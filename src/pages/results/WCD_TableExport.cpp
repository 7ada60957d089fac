/*
 * Lets the user choose a table format and a target file, and holds both for the caller; the table
 * itself is not written here. The constructor fills two captions from the samples and the export
 * fields, so the user sees what will go out before choosing. Pressing the write button asks for a
 * name under the chosen format's filter, completes it and accepts the dialog. The path stays empty
 * until a name has been chosen.
 */
#include "pages/results/WCD_TableExport.h"

#include <QLabel>

#include "config/configuration.h"
#include "frame/Seams.h"

namespace kovra {
namespace {

using D = WCD_TableExport;

const ControlSpec kControls[] = {
    {-1, Kind::Group, "Формат", {7, 4, 286, 44}},
    {D::kXlsx, Kind::Radio, "XLSX: лист образцов и по листу на каждый тип анализа", {14, 16, 272, 10}, kNoAnchor,
     kGroupStart},
    {D::kCsv, Kind::Radio, "CSV (UTF-8, для R и pandas): файл образцов и по файлу на тип", {14, 31, 272, 10}},
    {-1, Kind::Group, "Что будет записано", {7, 52, 286, 64}},
    {D::kContents, Kind::Label, "", {14, 63, 272, 22}},
    {D::kColumns, Kind::Label, "", {14, 88, 272, 24}},
    {D::kWrite, Kind::DefButton, "Записать…", {179, 122, 56, 14}},
    {D::kCancel, Kind::Button, "Отмена", {239, 122, 54, 14}},
};
const WindowTemplate kTemplate{151, "В таблицу", 300, 142, kControls};

const Event<D> kEvents[] = {
    {D::kWrite, On::Clicked, &D::OnWrite},
    {D::kCancel, On::Clicked, &D::reject},
};

// OnWrite picks by position: entry 0 serves XLSX and entry 1 CSV.
const FileFilter kFilters[] = {
    {QStringLiteral("Книги Excel (*.xlsx);;Все файлы (*)"), QStringLiteral("xlsx")},
    {QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"), QStringLiteral("csv")},
};

}  // namespace

WCD_TableExport::WCD_TableExport(QWidget* parent, const std::vector<SampleRecord>& samples, const ExportFields& fields)
    : Dialog(parent, kTemplate) {
  ui.Connect<D>(this, kEvents);
  // Radio indexes count from kXlsx, so 0 is XLSX and 1 is CSV; format() relies on that order of
  // the controls.
  ui.SetRadioIndex(kXlsx, 0);
  for (int id : {kContents, kColumns}) ui.Get<QLabel>(id)->setWordWrap(true);
  ui.SetCaption(kContents, QString::fromStdString(TableExportSummary(samples, AppConfig())));
  ui.SetCaption(kColumns, QString::fromStdString(TableExportColumnsNote(fields)));
}

TableFormat WCD_TableExport::format() const {
  return ui.RadioIndex(kXlsx) == 1 ? TableFormat::kCsv : TableFormat::kXlsx;
}

void WCD_TableExport::OnWrite() {
  const TableFormat f = format();
  const QString chosen = SaveFileName(this, QStringLiteral("В таблицу"), kFilters[f == TableFormat::kCsv ? 1 : 0]);
  if (chosen.isEmpty()) return;  // the choices stay on screen
  path_ = TableFileName(chosen.toStdString(), f);
  accept();
}

}  // namespace kovra
