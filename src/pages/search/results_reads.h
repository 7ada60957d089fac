#pragma once
// The reads of a results window, each over one service connection for the
// whole set: the patients of its samples (each read once), the samples'
// patient IDs, and all analyses of samples. The statements per record are
// those of one record at a time.
#include <cstdint>
#include <map>
#include <vector>

#include "db/records.h"

namespace kovra {

// The patient of each ID, read once per distinct ID; an ID that cannot be
// read is absent. -1 when the service connection cannot be opened (its
// message has been shown), else 0.
int FetchPatients(const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out);

// The PATID the server holds for each sample, in order; 0 where it cannot be
// read. -1 when the service connection cannot be opened (message shown).
int ReadSamplePatientIds(const std::vector<SampleRecord>& samples, std::vector<uint64_t>& ids);

// Replaces each sample's analyses by all of its analyses on the server. A
// sample the server does not hold exactly once is left without analyses
// after the message "Некорректное количество найденных записей образцов".
// -1 when the service connection cannot be opened ("Не удается получить
// данные по анализам").
int ReloadSampleAnalyses(std::vector<SampleRecord>& samples);

}  // namespace kovra
