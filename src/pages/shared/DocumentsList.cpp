/*
 * Keeps an editor's list widget in step with one DocumentStore, which does the work on disk. Load
 * names the folder and reads it; adding and deleting then change the store and rebuild the widget
 * from it, whether or not they succeeded. The text of the selected row is the key handed back to
 * the store.
 */
#include "pages/shared/DocumentsList.h"

#include <QFile>

#include "frame/Seams.h"
#include "frame/UiText.h"
#include "frame/messages.h"

namespace kovra {
namespace {

// The store works with file names as the file system spells them, so the dialog's path is encoded
// before it is passed on.
std::string OnDisk(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

DocumentsList::DocumentsList(QWidget* window, WindowFrame& ui, Ids ids, Texts texts)
    : window_(window), ui_(ui), ids_(ids), texts_(std::move(texts)) {}

void DocumentsList::Load(const std::string& folder) {
  ListDocuments(store_, folder);
  Fill();
}

void DocumentsList::Clear() {
  store_ = DocumentStore{};
  ui_.ResetContent(ids_.list);
}

void DocumentsList::Fill() {
  ui_.ResetContent(ids_.list);
  for (const std::string& name : store_.Names()) ui_.AddString(ids_.list, name);
}

std::string DocumentsList::SelectedName() {
  const int selected = ui_.Selection(ids_.list);
  if (selected < 0) {
    MessageBox(window_, QString::fromUtf8(msg::kNoDocument));
    return {};
  }
  return ui_.ItemText(ids_.list, selected);
}

void DocumentsList::OnAdd() {
  const QString path = OpenFileName(window_, texts_.openTitle, TextFiles());
  if (path.isEmpty()) return;
  const DocumentResult added = AddDocument(store_, OnDisk(path));
  if (!added.ok()) MessageBox(window_, QString::fromStdString(added.problem));
  Fill();
}

void DocumentsList::OnDelete() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  const QString question = "Уничтожить из Базы Данных документ '" + FromCp(name) + "'?";
  if (MessageBox(window_, question, MsgButtons::OkCancel, QString()) != IDOK) return;
  // Only a file that could not be removed is reported. A name no longer in the store needs no
  // message, as the refill below drops its row.
  if (DeleteDocument(store_, name) == DeleteResult::kCannotDelete) {
    QString text = "Не удается удалить документ '" + FromCp(name) + "'";
    if (texts_.failureNamesFolder) text += " из папки " + QString::fromStdString(store_.folder) + ".";
    MessageBox(window_, text);
  }
  Fill();
}

void DocumentsList::OnExtract() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  const QString path = SaveFileName(window_, texts_.saveTitle, TextFiles());
  if (path.isEmpty()) return;
  // Extracting leaves the store unchanged, so no refill follows.
  const DocumentResult extracted = ExtractDocument(store_, name, OnDisk(path));
  if (!extracted.ok()) MessageBox(window_, QString::fromStdString(extracted.problem));
}

}  // namespace kovra
