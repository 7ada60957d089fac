#pragma once
// The patient list of a selection group (the samples editor, the sample
// search page): filling it from a filter, picking a patient from it, and
// remembering what the pick wrote into the fields. Names are listed only for
// users who see personal data (the others see IDs); a pick writes only into
// the fields the page shows.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/filters.h"
#include "db/records.h"
#include "frame/WindowFrame.h"
#include "pages/shared/patient_pick.h"

namespace kovra {

class PatientPicker {
 public:
  // An entry of the list (cp1251); fullList: the list holds every patient.
  using EntryText = std::function<std::string(const PatientRecord& p, bool personal, bool fullList)>;

  // `writing` is the page's flag that its handlers ignore notices while set.
  PatientPicker(QWidget* page, WindowFrame& ui, bool& writing, PatientFieldsPage where, EntryText entry);

  bool personal() const { return personal_; }
  // The selection fields the page shows this user.
  const PatientFieldsShown& shown() const { return shown_; }

  // Refills the list; false after telling the user the patients could not
  // be read (the list is then empty). A refill the user did not ask for (a
  // notice from another page) fails quietly and leaves the list as it was.
  enum class Tell { User, Quiet };
  bool Fill(const PatientFilter& filter, bool fullList, Tell tell = Tell::User);
  // The patient the last fill listed last, if any.
  std::optional<uint64_t> lastListed() const { return lastListed_; }
  // Selects the picked patient's entry, else the entry of fallbackId, else none.
  void SelectPickedOr(int64_t fallbackId);
  // The key of the selected entry, if any.
  std::optional<uint64_t> Selected() const;

  // Whether the patient is still stored; false after telling the user it is
  // gone or could not be read.
  bool StillThere(uint64_t id);
  // Reads the patient through a service connection and writes its texts
  // into the fields; nullopt after telling the user why not (gone, or not
  // readable). The patient is remembered as picked.
  std::optional<PatientRecord> Pick(uint64_t id);
  const PatientPick& pick() const { return pick_; }
  void Forget() { pick_ = {}; }

 private:
  QWidget* page_;
  WindowFrame& ui_;
  bool& writing_;
  EntryText entry_;
  bool personal_;
  PatientFieldsShown shown_;
  PatientPick pick_;
  std::optional<uint64_t> lastListed_;
};

}  // namespace kovra
