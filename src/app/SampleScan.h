#pragma once
// A scanned (or typed) sample code opens its sample from anywhere in the
// main window: in the samples editor when the user's rights allow, else in
// a sample card.
#include <string>

namespace kovra {

class WCDMain;

// Says in one message why nothing opened: a text that is no sample code,
// a sample that is not stored, a user who may not read samples.
// True when the sample was shown.
bool OpenScannedSample(WCDMain& main, const std::string& code);

}  // namespace kovra
