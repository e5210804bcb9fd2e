// The record layer's part of the runtime seams.
#include "records/records_seams.h"

#include "core/seams.h"
#include "platform/dos_file.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "records/region_lock.h"

namespace {

void close_every_handle() {
  for (int16_t handle = 0; handle < platform::kHandleCount; ++handle) fs_close(handle);
}

// Closes what a program left open so that the next one starts clean.
void close_program_files() {
  close_every_handle();
  release_all_locks();
  pool_reset();
  clear_open_file_table();
}

void release_files() {
  fs_printer_close();
  release_all_locks();
  close_every_handle();
}

}  // namespace

void install_records_seams() {
  runtime_seams.close_program_files = close_program_files;
  runtime_seams.release_files = release_files;
}
