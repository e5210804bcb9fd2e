// The emulated display's process-wide state, shared by the cell writers (display.cpp) and
// the refresher (display_render.cpp). Not for callers outside platform/.
#pragma once
#include <csignal>
#include <cstdint>

#include "platform/display.h"

namespace platform {

struct DisplayState {
  uint16_t cells[kDisplayRows][kDisplayColumns];
  int cursor_row;
  int cursor_column;
  // What the host terminal shows; meaningful only while host_valid.
  uint16_t host_cells[kDisplayRows][kDisplayColumns];
  bool host_valid;
  int host_cursor_row;  // where the host terminal's cursor was left
  int host_cursor_column;
  int host_attribute;   // the CGA attribute whose colours the host has in force, -1 unknown
  int bells;  // bells to sound at the next refresh
  uint64_t bytes_written;
  bool notice_shown;  // the host terminal shows the too-small notice
  int notice_rows;
  int notice_columns;
  // The host terminal's size as last asked; asked again when stale.
  volatile sig_atomic_t host_size_stale;
  bool resizes_signalled;  // the console marks the size stale at every window change
  bool host_is_terminal;
  int host_rows;
  int host_columns;
  bool present_b000;
  bool present_b800;
  DisplayState() { reset(); }
  void reset();
};
extern DisplayState display_state;

}  // namespace platform
