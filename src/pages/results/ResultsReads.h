#pragma once
// What a results window reads for its samples, each over one service
// connection for the whole set, with a progress dialog and "Отмена" once it
// takes a moment. kFailed after telling the user why the read failed;
// kCancelled when the user cancelled (nothing said, nothing to use).
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "db/records.h"
#include "frame/LongRead.h"

namespace kovra {

// The PATID the server holds for each sample, in order; 0 where it holds none.
ReadOutcome ReadSamplePatientIds(QWidget* parent, const std::vector<SampleRecord>& samples,
                                 std::vector<uint64_t>& ids);

// The patient of each ID, read once per distinct ID; an ID that cannot be
// read is absent.
ReadOutcome ReadPatients(QWidget* parent, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out);

// Each sample's analyses replaced by all of its stored analyses.
ReadOutcome ReloadAnalyses(QWidget* parent, std::vector<SampleRecord>& samples);

}  // namespace kovra
