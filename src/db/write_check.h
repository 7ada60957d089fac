#pragma once
// A write whose COMMIT was sent but whose answer never came (kCommitUnknown)
// may or may not be on the server. These read the rows it touched back, on a
// connection opened again, and compare them with what was sent, so that the
// user is told the truth: saved, not saved, or that it cannot be known yet.
#include <mysql.h>

#include <cstdint>

#include "db/records.h"

namespace kovra {

enum class Landed { Yes, No, Unknown };

// The row holds exactly what was sent (a sample with the analyses sent with
// it). Unknown when there is no connection or the read fails.
Landed SampleLanded(MYSQL* connection, const SampleRecord& sent);
Landed AnalysisLanded(MYSQL* connection, const AnalysisRecord& sent);
Landed PatientLanded(MYSQL* connection, const PatientRecord& sent);
// A deletion landed when the row is gone.
Landed SampleDeleted(MYSQL* connection, uint64_t id);
Landed PatientDeleted(MYSQL* connection, uint64_t id);

}  // namespace kovra
