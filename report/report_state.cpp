// The report engine's process-wide state.
#include "report/report_state.h"

#include "report/report.h"

ReportState& report_state() {
  // Built on the first call, whatever the static initialisation order.
  static ReportState state;
  return state;
}

void reset_report_engine() {
  free_layout();
  reset_report_layout();
  // Also clears band_start's pointers into the item table.
  report_state() = ReportState{};
}
