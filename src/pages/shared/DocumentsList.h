#pragma once
// The documents list of an editor (the patient editor, the analyses
// editor): the record's files, and adding, deleting and extracting one.
// Changes reach the disk at once.
#include <QString>
#include <QWidget>

#include <string>

#include "frame/WindowFrame.h"
#include "pages/shared/document_store.h"

namespace kovra {

class DocumentsList {
 public:
  struct Ids {
    int list, add, remove, extract;
  };
  // Texts where the two editors differ.
  struct Texts {
    QString openTitle, saveTitle;   // of the file dialogs
    bool failureNamesFolder = false;  // a failed deletion names the folder
  };

  DocumentsList(QWidget* window, WindowFrame& ui, Ids ids, Texts texts);

  // Lists the files of the record's folder (which need not exist yet).
  void Load(const std::string& folder);
  void Clear();
  const DocumentStore& store() const { return store_; }

  void OnAdd();
  void OnDelete();
  void OnExtract();

 private:
  void Fill();
  // The selected document's name, or empty after telling the user none is.
  std::string SelectedName();

  QWidget* window_;
  WindowFrame& ui_;
  Ids ids_;
  Texts texts_;
  DocumentStore store_;
};

}  // namespace kovra
