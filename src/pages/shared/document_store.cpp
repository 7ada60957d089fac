/*
 * Manages the files attached to a record, kept in one folder per record. Each entry of a
 * DocumentStore pairs the cp1251 name shown to the user with the file's name on disk, and the two
 * can differ in their bytes. ListDocuments or LoadDocuments sets the folder and fills the entries;
 * adding, deleting and extracting then work on that folder. An entry is added or erased only after
 * the disk operation has succeeded, so a failure leaves the list matching the files.
 */
#include "pages/shared/document_store.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "config/cp1251.h"
#include "db/dblog.h"

namespace kovra {
namespace fs = std::filesystem;
namespace {

fs::path PathOf(const std::string& folder, const std::string& file) { return fs::path(folder) / file; }

// The link itself is examined, not its target, so a dangling symbolic link still counts as
// occupying its name.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string Reason(const std::error_code& ec) { return ec ? " (" + ec.message() + ")" : std::string(); }

// The name cp1251 holds for a file on disk, as the list shows it.
std::optional<std::string> ListedName(const std::string& onDisk) { return FileNameToCp1251(onDisk); }

}  // namespace

std::vector<std::string> DocumentStore::Names() const {
  std::vector<std::string> out;
  out.reserve(documents.size());
  for (const StoredDocument& d : documents) out.push_back(d.name);
  return out;
}

// An index outside the list gives an empty path instead of reading past the vector.
std::string DocumentStore::PathOf(int index) const {
  if (index < 0 || index >= count()) return {};
  return kovra::PathOf(folder, documents[static_cast<size_t>(index)].file).string();
}

std::string PatientDocumentsFolder(const std::string& dataFolder, uint64_t patientId) {
  return dataFolder + "/AddFiles/" + std::to_string(patientId);
}

// A record not yet saved has no ID of its own. The "N" keeps its folder apart from that of a
// stored record with the same number: "N17" against "17".
std::string NewPatientDocumentsFolder(const std::string& dataFolder, int32_t provisionalId) {
  return dataFolder + "/AddFiles/N" + std::to_string(provisionalId);
}

std::string AnalysisDocumentsFolder(const std::string& dataFolder, uint64_t analysisId) {
  return dataFolder + "/AddFilesA/" + std::to_string(analysisId);
}

std::string NewAnalysisDocumentsFolder(const std::string& dataFolder, int32_t provisionalId) {
  return dataFolder + "/AddFilesA/N" + std::to_string(provisionalId);
}

namespace {
// create_directory makes one level only, so the parent must exist already. Its result is ignored
// because it is also false for a folder that was there before; the check afterwards decides.
bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(path, ec);
  return fs::is_directory(path, ec);
}
}  // namespace

bool EnsurePatientDocumentsRoot(const std::string& dataFolder) { return EnsureFolder(dataFolder + "/AddFiles"); }
bool EnsureAnalysisDocumentsRoot(const std::string& dataFolder) { return EnsureFolder(dataFolder + "/AddFilesA"); }

// Packs the local time into one number and keeps it below 2^31, so the result is never negative
// for a real date. For 1 January 2000, 00:00:00.000, the fields give 2851200 seconds, hence
// 2851200000, and the remainder is 703716352. Because of that remainder, widely separated moments
// can share a value. The sum needs 64 bits before it is reduced.
int32_t ProvisionalIdFrom(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  int64_t v = year % 100;
  v = ((((v * 12 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
  v = v * 1000 + millisecond;
  return static_cast<int32_t>(v % (int64_t{1} << 31));
}

int32_t ProvisionalID() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return ProvisionalIdFrom(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

// Creates the folder if needed, whereas ListDocuments only looks, so that viewing a record without
// documents leaves nothing on disk.
void LoadDocuments(DocumentStore& store, const std::string& folder) {
  EnsureFolder(folder);
  ListDocuments(store, folder);
}

void ListDocuments(DocumentStore& store, const std::string& folder) {
  // The folder is remembered even when it does not exist: AddDocument creates it from here with
  // the first document. In that case opening the iterator sets ec and the list stays empty.
  store.folder = folder;
  store.documents.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    // Subfolders are passed over, and so is an entry whose type cannot be determined.
    if (it->is_directory(sec) || sec) continue;
    const std::string onDisk = it->path().filename().string();
    std::optional<std::string> name = ListedName(onDisk);
    if (!name) {
      LogLine("Document name cannot be held in cp1251: " + folder + "/" + onDisk);
      continue;
    }
    store.documents.push_back({*name, onDisk});
  }
  // Directory order is unspecified, so sorting by the name on disk gives the same list each time.
  std::sort(store.documents.begin(), store.documents.end(),
            [](const StoredDocument& a, const StoredDocument& b) { return a.file < b.file; });
}

std::string UniqueDocumentName(const DocumentStore& store, std::string_view fileName) {
  // The disk is asked as well as the list, since a file may have been left out of the listing or
  // have arrived after it.
  auto taken = [&](const std::string& candidate) {
    for (const StoredDocument& d : store.documents)
      if (d.name == candidate) return true;
    return Exists(kovra::PathOf(store.folder, Cp1251ToFileName(candidate)));
  };
  std::string candidate(fileName);
  // The number goes after the extension and always onto the original name: if "a.txt" is taken,
  // "a.txt_1" is tried, then "a.txt_2".
  for (int k = 1; taken(candidate); ++k) candidate = std::string(fileName) + "_" + std::to_string(k);
  return candidate;
}

DocumentResult AddDocument(DocumentStore& store, const std::string& sourcePath) {
  const size_t slash = sourcePath.find_last_of('/');
  const std::string onDisk = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  if (onDisk.empty()) return {{}, "Не выбран файл: «" + sourcePath + "»."};
  std::optional<std::string> name = ListedName(onDisk);
  if (!name)
    return {{}, "Имя файла «" + onDisk + "» нельзя сохранить: база данных хранит тексты в кодировке Windows-1251."};
  std::error_code ec;
  if (!fs::is_regular_file(sourcePath, ec))
    return {{}, "Файл «" + sourcePath + "» не найден." + Reason(ec)};
  const std::string unique = UniqueDocumentName(store, *name);
  // An unchanged name keeps its original bytes on disk; converting it to cp1251 and back might
  // spell it differently. Only a numbered name is converted.
  const std::string file = *name == unique ? onDisk : Cp1251ToFileName(unique);
  const fs::path target = kovra::PathOf(store.folder, file);
  // A record's folder exists only once it holds a document.
  EnsureFolder(store.folder);
  // A unique name is free, so nothing is overwritten here.
  if (!fs::copy_file(sourcePath, target, fs::copy_options::none, ec)) {
    std::error_code ignore;
    if (Exists(target) && !ec) fs::remove(target, ignore);
    return {{}, "Не удается скопировать файл «" + sourcePath + "» в папку документов " + store.folder + "." + Reason(ec)};
  }
  // The new entry goes to the end; the sorted order returns with the next ListDocuments.
  store.documents.push_back({unique, file});
  return {unique, {}};
}

namespace {

// The exact entry, else the first that differs in letter case alone.
int FindEntry(const DocumentStore& store, std::string_view name) {
  // A full pass for the exact name comes first, so with "A.txt" listed before "a.txt" a request
  // for "a.txt" finds the second.
  for (int i = 0; i < store.count(); ++i)
    if (store.documents[static_cast<size_t>(i)].name == name) return i;
  for (int i = 0; i < store.count(); ++i)
    if (CompareIgnoringCase(store.documents[static_cast<size_t>(i)].name, name) == 0) return i;
  return -1;
}

}  // namespace

DeleteResult DeleteDocument(DocumentStore& store, std::string_view name) {
  const int i = FindEntry(store, name);
  if (i < 0) return DeleteResult::kNotListed;
  std::error_code ec;
  const fs::path p = kovra::PathOf(store.folder, store.documents[static_cast<size_t>(i)].file);
  fs::remove(p, ec);
  // remove() reports no error for a file that is already gone, so such a document counts as
  // deleted and its entry goes too.
  if (ec || Exists(p)) return DeleteResult::kCannotDelete;
  store.documents.erase(store.documents.begin() + i);
  return DeleteResult::kDeleted;
}

bool DeleteAllDocuments(DocumentStore& store) {
  bool all = true;
  std::vector<StoredDocument> kept;
  for (const StoredDocument& d : store.documents) {
    std::error_code ec;
    const fs::path p = kovra::PathOf(store.folder, d.file);
    fs::remove(p, ec);
    // A file that resists does not stop the others; its entry is kept so the store still lists
    // what remains.
    if (ec || Exists(p)) all = false, kept.push_back(d);
  }
  store.documents = std::move(kept);
  std::error_code ec;
  // An error here is ignored, and the return value speaks of the listed files alone.
  fs::remove(store.folder, ec);  // only when empty
  return all;
}

bool DeleteDocumentFolder(const std::string& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return true;
  // The store is filled by hand because ListDocuments leaves out files whose names cp1251 cannot
  // hold, and those have to be deleted too. The shown name can stay empty, as deletion uses the
  // name on disk.
  DocumentStore store;
  store.folder = folder;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!it->is_directory(sec)) store.documents.push_back({{}, it->path().filename().string()});
  }
  return DeleteAllDocuments(store);
}

// An existing target is overwritten. The name returned is the listed one, which may differ in
// letter case from the one asked for.
DocumentResult ExtractDocument(const DocumentStore& store, std::string_view name, const std::string& target) {
  const int i = FindEntry(store, name);
  if (i < 0) return {{}, "Документ не найден."};
  std::error_code ec;
  fs::copy_file(store.PathOf(i), target, fs::copy_options::overwrite_existing, ec);
  if (ec) return {{}, "Не удается записать файл «" + target + "»." + Reason(ec)};
  return {store.documents[static_cast<size_t>(i)].name, {}};
}

std::string MoveDocuments(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return {};
  // With no target folder yet, one rename moves everything. If the target exists or the rename
  // fails, the files are moved one at a time.
  if (!Exists(to)) {
    fs::rename(from, to, ec);
    if (!ec) return {};
  }
  if (!fs::is_directory(to, ec) && !fs::create_directory(to, ec))
    return "Не удается создать папку документов " + to + "." + Reason(ec);
  DocumentStore source, target;
  LoadDocuments(source, from);
  LoadDocuments(target, to);
  std::string problem;
  for (const StoredDocument& d : source.documents) {
    // Files already in the target are kept: a document whose name is taken there arrives under a
    // numbered name.
    const std::string unique = UniqueDocumentName(target, d.name);
    const std::string file = unique == d.name ? d.file : Cp1251ToFileName(unique);
    const fs::path dest = PathOf(to, file);
    fs::rename(PathOf(from, d.file), dest, ec);
    if (ec) {
      problem = "Не удается перенести документы из " + from + " в " + to + "." + Reason(ec);
      // The remaining documents are still tried, so the message returned describes the last
      // failure.
      continue;
    }
    target.documents.push_back({unique, file});
  }
  // After a failure the source folder stays, as it still holds the documents that could not be
  // moved. An empty message means success.
  if (problem.empty()) fs::remove(from, ec);
  return problem;
}

}  // namespace kovra
