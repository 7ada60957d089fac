#pragma once
// Documents attached to a patient or an analysis: the plain files of the
// record's own folder under the data folder. The database knows nothing of
// them. Changes reach the disk at once.
//
// Names shown in the lists are cp1251 texts; the files keep the names they
// have on disk (UTF-8, or whatever bytes a copied folder brought along).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

struct StoredDocument {
  std::string name;  // cp1251, as listed
  std::string file;  // the file's name in the folder, as on disk
};

struct DocumentStore {
  std::string folder;                     // path on disk
  std::vector<StoredDocument> documents;  // every plain file, none left out
  int count() const { return static_cast<int>(documents.size()); }
  std::vector<std::string> Names() const;
  // The document's path on disk; empty for an index outside the list.
  std::string PathOf(int index) const;
};

// Folders under the data folder.
std::string PatientDocumentsFolder(const std::string& dataFolder, uint64_t patientId);
std::string NewPatientDocumentsFolder(const std::string& dataFolder, int32_t provisionalId);
std::string AnalysisDocumentsFolder(const std::string& dataFolder, uint64_t analysisId);
// Where a new analysis keeps its documents until its first save gives it an ID.
std::string NewAnalysisDocumentsFolder(const std::string& dataFolder, int32_t provisionalId);
// "AddFiles" or "AddFilesA" in the data folder, made when missing.
bool EnsurePatientDocumentsRoot(const std::string& dataFolder);
bool EnsureAnalysisDocumentsRoot(const std::string& dataFolder);

// A positive number below 2^31 from the local time, naming a new patient's
// folder until the patient has its ID.
int32_t ProvisionalIdFrom(int year, int month, int day, int hour, int minute, int second, int millisecond);
int32_t ProvisionalID();

// The folder becomes the store's, made when missing (its parent must
// exist), and every plain file in it is listed, sorted by name. A file whose
// name cp1251 cannot hold is left out and noted in the database log.
void LoadDocuments(DocumentStore& store, const std::string& folder);
// The same without making the folder: a record without one has none.
void ListDocuments(DocumentStore& store, const std::string& folder);

// The name under which fileName would be stored: fileName itself, else
// fileName_1, fileName_2, …, the first free both in the list (exactly) and
// on disk.
std::string UniqueDocumentName(const DocumentStore& store, std::string_view cp1251FileName);

struct DocumentResult {
  std::string name;     // the stored name (cp1251); empty on failure
  std::string problem;  // why nothing was done (UTF-8), for the user
  bool ok() const { return problem.empty(); }
};

// Copies the file at sourcePath (its name is the part after the last "/")
// into the folder (made when missing; its parent must exist) under a unique
// name and lists it. A name cp1251 cannot
// hold, a missing source or a failed copy is refused and nothing is listed.
DocumentResult AddDocument(DocumentStore& store, const std::string& sourcePath);

enum class DeleteResult { kDeleted, kNotListed, kCannotDelete };
// The entry that equals the name exactly, else the first that differs in
// letter case alone, loses its file and its place in the list. A file that
// cannot be deleted keeps its entry.
DeleteResult DeleteDocument(DocumentStore& store, std::string_view cp1251Name);

// Deletes every listed file, then the folder when nothing else is left in
// it. False when a file could not be deleted.
bool DeleteAllDocuments(DocumentStore& store);
// The same for a folder not loaded (an analysis deleted elsewhere).
bool DeleteDocumentFolder(const std::string& folder);

// Copies a listed document to target, replacing a file there.
DocumentResult ExtractDocument(const DocumentStore& store, std::string_view cp1251Name, const std::string& target);

// A new patient's documents into the folder of its ID: the folder is
// renamed when the target does not exist, else each file moves in under a
// unique name. On any failure the files not moved stay where they were and
// the problem is returned (UTF-8); empty when all went well.
std::string MoveDocuments(const std::string& fromFolder, const std::string& toFolder);

}  // namespace kovra
