#pragma once
#include <string>

#include "mission/RunJournal.h"

namespace tri {

class PrefsStore;

// The one line that ends a run given --summary: what was played, won, lost and bought, the cash and
// open missions it left, and where the progress is kept (or why it is not). Built from the run's
// journal and the preference store after the last save, so it says what the game did, not what the
// log happened to print.
std::string runSummary(const mission::RunJournal& journal, const PrefsStore& prefs);

}  // namespace tri
