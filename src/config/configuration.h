#pragma once
// The data folder and what is read from it at start: Config.txt (database
// address and the fourteen code lists) and the result names of the analysis
// types. Read once, then only read.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

constexpr int kCodeListSize = 200;
constexpr int kResultTypes = 5;
constexpr int kResultSlots = 200;

// One reference list: entry i is valid for 0 <= i < count (cp1251 texts).
struct CodeList {
  std::array<std::string, kCodeListSize> names;
  int32_t count = 0;
  const std::string& operator[](int i) const { return names[static_cast<size_t>(i)]; }
};

enum CodeListId {
  Diagnosis, DiagnosisShort, PatientStatus, PatientStatusShort, SampleType, SampleTypeShort,
  SampleSourceType, SampleSourceTypeShort, SampleStorageFormType, SampleStorageFormTypeShort,
  SampleLocationType, SampleLocationTypeShort, AnalysisType, AnalysisTypeShort,
  kCodeListCount
};

// The Config.txt key of each list, in the order keys are tried.
const char* CodeListKey(CodeListId id);

struct ResultNameSet {
  int32_t count = 0;  // 0 ... 200
  std::array<std::string, kResultSlots> names;
};

struct Configuration {
  std::string dataFolder;
  std::string DBName = "Kovra";
  std::string HostIP = "127.0.0.1";
  int32_t HostPort = 3306;
  // Seconds a connection waits for the server to answer or to take what it
  // sends before it counts as lost ("DBTimeout=" in Config.txt).
  int32_t DBTimeout = 60;
  std::array<CodeList, kCodeListCount> lists;
  std::array<ResultNameSet, kResultTypes> results;

  const CodeList& list(CodeListId id) const { return lists[static_cast<size_t>(id)]; }
  // Entry code of shortList when code is below countList's count; empty
  // outside (a code beyond the list, say from an edited Config.txt).
  const std::string& ShortName(CodeListId shortList, CodeListId countList, int32_t code) const;
  int32_t ResultCount(int type) const;
  // Empty outside the type's count. A reference: reports name every result
  // of every analysis they write.
  const std::string& ResultName(int type, int i) const;
};

// The data folder: dataDirOption when given, else $KOVRA_DATA_DIR, else
// ~/KovraTestDB.
std::string ResolveDataFolder(const std::string& dataDirOption);

// Config.txt lines, applied to cfg (exposed for tests).
void ApplyConfigLine(Configuration& cfg, std::string_view line);
void ApplyConfigText(Configuration& cfg, std::string_view fileBytes);
// A nameN.txt's content into one type.
void ApplyResultNames(ResultNameSet& set, std::string_view fileBytes);

// Result names (defaults P1 … P200), then Config.txt; a missing Config.txt
// creates the folder, its pars folder and the default file. Never fails
// visibly.
Configuration ReadConfiguration(const std::string& dataFolder);

inline constexpr std::string_view kDefaultConfigText =
    "DBName=Kovra\nHostIP=127.0.0.1\nHostPort=3306\n";

// The configuration of this run, set once at start.
const Configuration& AppConfig();
void SetAppConfig(Configuration cfg);

}  // namespace kovra
