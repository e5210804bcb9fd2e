// The process-wide application state and the shared scratch text.
#include "core/app_state.h"

#include <cstring>
#include "core/station.h"

AppState app{};
char scratch_text[kScratchLength + 1]{};

char* working_date() { return reinterpret_cast<char*>(station_record + ST_WORKING_DATE); }

void reset_app_state() {
  std::memset(&app, 0, sizeof app);
  std::memset(scratch_text, 0, sizeof scratch_text);
}
