#pragma once
// What a results window reads for its samples, each over one service
// connection for the whole set. Each returns false after telling the user
// why the read failed.
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "db/records.h"

namespace kovra {

// The PATID the server holds for each sample, in order; 0 where it holds none.
bool ReadSamplePatientIds(QWidget* parent, const std::vector<SampleRecord>& samples, std::vector<uint64_t>& ids);

// The patient of each ID, read once per distinct ID; an ID that cannot be
// read is absent.
bool ReadPatients(QWidget* parent, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out);

// Each sample's analyses replaced by all of its stored analyses.
bool ReloadAnalyses(QWidget* parent, std::vector<SampleRecord>& samples);

}  // namespace kovra
