/*
 * Runs the import dialog: checking a chosen file fills checked_, and its plan then decides the
 * problem list, the summary and which buttons work. OnImport writes that plan on a worker thread
 * and accepts the dialog only when the write reports success. ImportFromTable shows the dialog
 * modally and reads the sample IDs from its plan, and ShowImportedSamples loads such IDs for a
 * results window.
 */
#include "pages/import/WCD_Import.h"

#include <QLabel>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>

#include "config/configuration.h"
#include "controls/CWListCtrl.h"
#include "controls/location_paths.h"
#include "db/login_context.h"
#include "frame/LongRead.h"
#include "frame/Seams.h"
#include "pages/import/import_template.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/results/table_files.h"

namespace kovra {
namespace {

using D = WCD_Import;

// "Добавить…" and "Проблемы в CSV…" start disabled; ShowPlan enables them, so neither can be
// clicked before a file was checked.
const ControlSpec kControls[] = {
    {D::kFile, Kind::Label, "Выберите файл XLSX или CSV с листами образцов и анализов, как их записывает «В таблицу…».",
     {7, 7, 420, 18}, ANCHOR_TOP | kAnchorAcross},
    {D::kChoose, Kind::Button, "Файл…", {433, 7, 60, 14}, ANCHOR_TOP | ANCHOR_RIGHT},
    {D::kTemplate, Kind::Button, "Шаблон…", {497, 7, 56, 14}, ANCHOR_TOP | ANCHOR_RIGHT},
    {D::kList, Kind::Custom, "", {7, 29, 546, 214}, kAnchorFill, kNone, &CWListCtrl::Make},
    {D::kSummary, Kind::Label, "", {7, 248, 546, 18}, kAnchorBottomAcross},
    {D::kSaveProblems, Kind::Button, "Проблемы в CSV…", {7, 272, 76, 14}, kAnchorBottomLeft, kDisabled},
    {D::kImport, Kind::DefButton, "Добавить…", {443, 272, 56, 14}, kAnchorBottomRight, kDisabled},
    {D::kClose, Kind::Button, "Закрыть", {503, 272, 50, 14}, kAnchorBottomRight},
};
const WindowTemplate kTemplateWindow{152, "Из таблицы", 560, 292, kControls};

const Event<D> kEvents[] = {
    {D::kChoose, On::Clicked, &D::OnChoose},
    {D::kTemplate, On::Clicked, &D::OnTemplate},
    {D::kSaveProblems, On::Clicked, &D::OnSaveProblems},
    {D::kImport, On::Clicked, &D::OnImport},
    {D::kClose, On::Clicked, &D::reject},
};

const std::vector<ListColumn> kColumns = {{"Лист", 14}, {"Строка", 7}, {"Столбец", 18}, {"Ячейка", 18},
                                          {"Что не так", 43}};

std::set<std::string> StoragePlaces() {
  return PlacePaths(ReadLocationFolder(LocationsFolder(AppConfig().dataFolder)));
}

}  // namespace

// One of the two rights is enough to open the dialog; the check then refuses the sheets of a kind
// the role may not add.
bool MayImportFromTable(RoleFlags role) { return MayImportSamples(role) || MayImportAnalyses(role); }

WCD_Import::WCD_Import(QWidget* parent, RoleFlags role) : Dialog(parent, kTemplateWindow), role_(role) {
  setSizeGripEnabled(true);
  for (int id : {kFile, kSummary}) ui.Get<QLabel>(id)->setWordWrap(true);
  CWListCtrl* l = list();
  l->SetColumns(kColumns);
  // Cells are taken from rows_ by index, so rows_ and the list's rows must be refilled together,
  // as ShowPlan does. Each entry of rows_ needs a text for every column of kColumns.
  l->SetFormatter([this](int64_t row, int column) { return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)]; });
  ui.SetAccessibleName(kList, QStringLiteral("Проблемы файла"));
  ui.Connect<D>(this, kEvents);
  ui.CaptureAnchors();
}

CWListCtrl* WCD_Import::list() const { return ui.Get<CWListCtrl>(kList); }

void WCD_Import::OnChoose() {
  const QString path = OpenFileName(this, QStringLiteral("Из таблицы"),
                                    {QStringLiteral("Таблицы (*.xlsx *.csv);;Все файлы (*)"), QString()});
  // Cancelling the file choice keeps the previous check and its list as they are.
  if (!path.isEmpty()) CheckFile(path.toStdString());
}

void WCD_Import::CheckFile(const std::string& path) {
  ui.SetCaption(kFile, QString::fromStdString(path));
  // The result replaces the earlier one whole, so the plan of a previous file cannot be imported
  // after another was chosen. The storage places are read again for each check, so a place added
  // meanwhile is found.
  checked_ = CheckImportFile(UserConnection(), path, AppConfig(), StoragePlaces(), role_);
  if (!checked_.readFailure.empty()) MessageBox(this, QString::fromStdString(checked_.readFailure));
  ShowPlan();
}

void WCD_Import::ShowPlan() {
  const ImportPlan& plan = checked_.plan;
  rows_.clear();
  std::vector<ListRow> rows;
  for (const ImportProblem& p : plan.problems) {
    // Both numbers are the index the problem's texts get in rows_ on the next line, so this must
    // come before that push: the third problem gets 2.
    rows.push_back({static_cast<int64_t>(rows_.size()), static_cast<int64_t>(rows_.size())});
    rows_.push_back(ProblemColumns(p));
  }
  list()->SetRows(std::move(rows));
  // A plan without problems may still hold nothing to write, so the row count is tested too.
  const bool ready = plan.problems.empty() && plan.rowCount() > 0;
  QString summary;
  if (!checked_.readFailure.empty()) summary = QString::fromStdString(checked_.readFailure);
  else if (ready) summary = QStringLiteral("Проблем нет, %1.").arg(QString::fromStdString(ImportSummary(plan)));
  else
    summary = QStringLiteral("Проблем: %1. Пока они есть, ничего не будет добавлено: исправьте файл и выберите его "
                             "снова.")
                  .arg(plan.problems.size());
  ui.SetCaption(kSummary, summary);
  ui.Enable(kImport, ready);
  ui.Enable(kSaveProblems, !plan.problems.empty());
}

void WCD_Import::OnSaveProblems() {
  const QString chosen = SaveFileName(this, QStringLiteral("Проблемы в CSV"),
                                      {QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"), QStringLiteral("csv")});
  if (chosen.isEmpty()) return;
  const std::string path = TableFileName(chosen.toStdString(), TableFormat::kCsv);
  const std::string bytes = ProblemsCsv(checked_.plan.problems);
  // Binary mode writes the bytes just as ProblemsCsv built them, and trunc replaces an existing
  // file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test after it catches a failed open, a failed
  // write and a failed flush alike.
  out.close();
  if (!out) MessageBox(this, QStringLiteral("Файл %1 не удалось записать.").arg(QString::fromStdString(path)));
}

void WCD_Import::OnTemplate() {
  const QString chosen =
      SaveFileName(this, QStringLiteral("Шаблон"),
                   {QStringLiteral("Книги Excel (*.xlsx);;Файлы CSV (*.csv);;Все файлы (*)"), QStringLiteral("xlsx")});
  if (chosen.isEmpty()) return;
  std::string failed;
  const std::vector<std::string> files = WriteImportTemplate(chosen.toStdString(), AppConfig(), failed);
  QString text;
  // An empty list means failure, with the file's name left in `failed`. Otherwise the first file
  // is named and the others are counted: four files give a note with 3.
  if (files.empty()) text = QStringLiteral("Файл %1 не удалось записать.").arg(QString::fromStdString(failed));
  else text = QStringLiteral("Шаблон записан: %1.").arg(QString::fromStdString(files.front()));
  if (files.size() > 1) text += QStringLiteral(" Рядом с ним — по файлу на каждый тип анализа (%1).").arg(files.size() - 1);
  MessageBox(this, text);
}

void WCD_Import::OnImport() {
  ImportPlan& plan = checked_.plan;
  const QString summary = QString::fromStdString(ImportSummary(plan));
  if (MessageBox(this, QStringLiteral("Из файла %1.\nДобавить эти строки в базу данных?").arg(summary),
                 MsgButtons::YesNo) != IDYES)
    return;
  // The write runs on a worker thread, on the user's own connection; the
  // window shows its count and takes "Отмена" meanwhile.
  MYSQL* c = UserConnection();
  // The worker reaches these locals by reference. They are declared before `work`, so they outlive
  // it even if this method is left by an exception: the future of std::async waits for its thread
  // when destroyed.
  std::atomic<int64_t> done{0};
  std::atomic<bool> stop{false};
  // Holds the connection the worker opens if it has to connect again. It lives here, not in the
  // lambda, so the pointer handed out stays valid until the write has ended.
  DbConnection again;
  // Copied before the thread starts, so the worker does not read the login state.
  const ConnectionParams params = Login().userParams;
  auto work = std::async(std::launch::async, [&] {
    return WriteImport(
        c, plan,
        [&](int64_t rows, int64_t) {
          // Called on the worker thread, hence no widget is touched here: the count goes out
          // through `done`, and a cancel comes back as false at the next call.
          done = rows;
          return !stop.load();
        },
        [&]() -> MYSQL* { return Connect(again, params) == 0 ? again.get() : nullptr; });
  });
  {
    // The inner scope removes the progress window before the outcome is shown.
    Progress progress(this, QStringLiteral("Добавление строк из таблицы"), plan.rowCount());
    using namespace std::chrono_literals;
    // Each turn waits at most 50 ms for the worker, then updates the count. A cancel only sets the
    // flag; the loop goes on until the worker has really finished, since it still uses the
    // connection and the plan.
    do {
      if (!progress.Step(done.load())) stop = true;
    } while (work.wait_for(50ms) != std::future_status::ready);
  }
  const ImportOutcome outcome = work.get();
  MessageBox(this, QString::fromStdString(outcome.text));
  // With another outcome the dialog stays open with its plan, so the user can try again or choose
  // another file.
  if (outcome.status == ImportOutcome::kWritten) accept();
}

std::vector<uint64_t> ImportFromTable(QWidget* parent) {
  WCD_Import dialog(parent, Login().currentUser.ROLE);
  // Closing without a completed write gives an empty list, even if a file was checked.
  if (RunModal(dialog) != QDialog::Accepted) return {};
  return ImportedSampleIds(dialog.checked().plan);
}

void ShowImportedSamples(QWidget* owner, const ResultsLinks& links, const std::vector<uint64_t>& sampleIds) {
  std::vector<SampleRecord> samples;
  const ReadOutcome read = ReadOnService(owner, QStringLiteral("Чтение добавленных образцов"),
                                         "Добавленные образцы не удалось прочитать для окна результатов",
                                         [&](MYSQL* c) { return SelectSamplesByIds(c, sampleIds, samples); });
  // No window opens when the read did not complete or found none of the samples.
  if (read == ReadOutcome::kDone && !samples.empty()) (new WCDSamplesShow(owner, std::move(samples), links))->Open();
}

}  // namespace kovra
