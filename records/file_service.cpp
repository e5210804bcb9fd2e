// The file services 0 to 7, 10, 13 and 14 and the dispatcher. Printers (8, 9, 11) are in
// printer_service.cpp, the error mapping in io_error.cpp.
//
// Invariants:
//  (1) Every service runs the start-up checks first when they have not run.
//  (2) A record transfer costs what the platform's transfer costs (its lock guard and the
//      pread/pwrite): positioning a handle is bookkeeping in the platform, no system call,
//      made in the same platform call as the transfer.
//  (3) Names are upper-cased in place only after the last '/', so directory values keep
//      their case on a case-sensitive file system; nothing is written past the name's end.
#include "records/file_service.h"

#include <cerrno>
#include <cstdint>

#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/inlining.h"
#include "platform/system.h"
#include "records/region_lock.h"

namespace {

// The mode is stored by fs_create and fs_open before they look at the name, so a call that fails,
// even on a null name, still changes what last_open_mode reports.
struct FileServiceState {
  int16_t last_mode = 0;
};
FileServiceState state;

// The first pass finds where the last path component starts, the second changes only the letters a
// to z in it. "data/cust.dat" becomes "data/CUST.DAT"; a name ending in '/' leaves `own` at the
// terminator and nothing changes.
void upper_case_file_name(char* name) {
  char* own = name;
  for (char* p = name; *p != '\0'; ++p) {
    if (*p == '/') own = p + 1;
  }
  for (char* p = own; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

// Reads the error the platform layer recorded last, so it has to run straight after the failing
// call, before another platform call can replace that error. The function code picks the mapping
// table.
int16_t map_last_error(int16_t function_code) {
  return map_io_error(function_code, platform::last_errno(), platform::last_dos_error());
}

platform::Share share_for(int16_t mode) {
  return mode == 0 ? platform::Share::deny_none : platform::Share::deny_all;
}

// Byte offset of a record, or -1 when it does not fit the 32-bit offsets of the services.
int64_t record_offset(int32_t record, int16_t length) {
  // The product is taken in 64 bits, since a 32-bit one could overflow: record 40000000 of length
  // 100 starts at 4000000000, above INT32_MAX, and gives -1. Only the start of the record is
  // tested, not its end.
  const int64_t offset = int64_t{record} * length;
  return offset < 0 || offset > INT32_MAX ? -1 : offset;
}

// The byte offset of a record transfer: gives 0 with *offset set (-1 for a negative record,
// which keeps the position), or the mapped failure of an offset the services cannot reach.
int16_t transfer_offset(int32_t record, int16_t length, int16_t function_code, int64_t* offset) {
  *offset = record < 0 ? -1 : record_offset(record, length);
  // An offset of -1 has two meanings here, so the sign of the record decides: a negative record is
  // a valid request for the current position, while -1 for any other record is a failure.
  if (record < 0 || *offset >= 0) return FS_OK;
  // No platform call has failed at this point, so the error is set by hand; otherwise the mapper
  // would see one left by some earlier call.
  platform::set_last_error(EINVAL, 1);
  return map_last_error(function_code);
}

}  // namespace

int16_t last_open_mode() { return state.last_mode; }

int16_t fs_create(char* name, int16_t mode, int16_t* handle) {
  ensure_startup_checks();
  state.last_mode = mode;
  // Set before the first return that can fail, so that a caller never finds an old handle after a
  // failure.
  if (handle != nullptr) *handle = -1;
  if (name == nullptr) return FS_BAD_PATH;
  upper_case_file_name(name);
  if (mode == 0) {
    const int16_t existing = platform::dos_open(name, platform::Share::deny_all);
    if (existing >= 0) {
      platform::dos_close(existing);
      return FS_EXISTS;
    }
  }
  const int16_t created = platform::dos_create(name);
  if (created < 0) return map_last_error(SVC_CREATE);
  // dos_create is given no sharing mode, so its handle is closed and the file opened again with
  // the sharing that the mode asks for. A failure of this second step is mapped by the table for
  // opening, not the one for creating.
  platform::dos_close(created);
  const int16_t opened = platform::dos_open(name, share_for(mode));
  if (opened < 0) return map_last_error(SVC_OPEN);
  if (handle != nullptr) {
    *handle = opened;
  } else {
    // With nowhere to return the handle, nobody could close it later.
    platform::dos_close(opened);
  }
  return FS_OK;
}

int16_t fs_delete(char* name) {
  ensure_startup_checks();
  if (name == nullptr) return FS_BAD_PATH;
  upper_case_file_name(name);
  if (platform::dos_delete(name) < 0) return map_last_error(SVC_DELETE);
  return FS_OK;
}

int16_t fs_open(char* name, int16_t mode, int16_t* handle) {
  ensure_startup_checks();
  state.last_mode = mode;
  if (handle != nullptr) *handle = -1;
  if (name == nullptr) return FS_BAD_PATH;
  upper_case_file_name(name);
  const int16_t opened = platform::dos_open(name, share_for(mode));
  if (opened < 0) return map_last_error(SVC_OPEN);
  // Modes 2 and 3 both have this bit and start at the end of the file; mode 1 is exclusive as well
  // but is not moved.
  if ((mode & 2) != 0) platform::dos_seek(opened, 0, 2);
  if (handle != nullptr) {
    *handle = opened;
  } else {
    platform::dos_close(opened);
  }
  return FS_OK;
}

int16_t fs_close(int16_t handle) {
  ensure_startup_checks();
  // Negative handles pass here too, so closing the -1 left by a failed open is harmless and gives
  // 0.
  if (handle < 5 && handle != platform::kAuxHandle) return FS_OK;
  if (platform::dos_close(handle) < 0) return map_last_error(SVC_CLOSE);
  // The system dropped the handle's region locks with it.
  forget_handle_locks(handle);
  return FS_OK;
}

namespace {

// The common body of fs_read and fs_peek, which differ only in `checked`: it selects whether the
// platform read goes through the lock guard.
QPAY_INLINE int16_t read_service(void* buffer, int32_t record, int16_t length, int16_t handle, bool checked) {
  ensure_startup_checks();
  // A length of 0 counts as a short read, whereas fs_write accepts it.
  if (length <= 0 || buffer == nullptr) return FS_SHORT;
  int64_t offset;
  const int16_t reachable = transfer_offset(record, length, SVC_READ, &offset);
  if (reachable != FS_OK) return reachable;
  const auto size = static_cast<uint32_t>(length);
  // Offsets out of reach have already returned, so a negative offset now means only the current
  // position.
  const int32_t got = offset >= 0 ? platform::dos_read_at(handle, offset, buffer, size, checked)
                      : checked   ? platform::dos_read(handle, buffer, size)
                                  : platform::dos_peek(handle, buffer, size);
  if (got < 0) return map_last_error(SVC_READ);
  // A partial read may already have changed the buffer. The retry pause is reset only once the
  // whole record has arrived.
  if (got != length) return FS_SHORT;
  retry_pause_reset();
  return FS_OK;
}

}  // namespace

QPAY_INLINE_ACROSS_BEGIN

QPAY_INLINE_ACROSS int16_t fs_read(void* buffer, int32_t record, int16_t length, int16_t handle) {
  return read_service(buffer, record, length, handle, true);
}

QPAY_INLINE_ACROSS int16_t fs_peek(void* buffer, int32_t record, int16_t length, int16_t handle) {
  return read_service(buffer, record, length, handle, false);
}

QPAY_INLINE_ACROSS int16_t fs_write(const void* buffer, int32_t record, int16_t length, int16_t handle) {
  ensure_startup_checks();
  // A null buffer is accepted only when there is nothing to write.
  if (length < 0 || (buffer == nullptr && length > 0)) return FS_SHORT;
  int64_t offset;
  const int16_t reachable = transfer_offset(record, length, SVC_WRITE, &offset);
  if (reachable != FS_OK) return reachable;
  if (length == 0) {
    // Nothing moves, but a record given is still positioned at.
    if (offset >= 0 && platform::dos_seek(handle, offset, 0) < 0) return map_last_error(SVC_WRITE);
    return FS_OK;
  }
  const auto size = static_cast<uint32_t>(length);
  const int32_t put = offset >= 0 ? platform::dos_write_at(handle, offset, buffer, size) : platform::dos_write(handle, buffer, size);
  if (put < 0) return map_last_error(SVC_WRITE);
  return put == length ? FS_OK : FS_SHORT;
}

QPAY_INLINE_ACROSS_END

namespace {

// Serves locking, trying and unlocking. `once` matters only for a lock, where it is handed to
// region_lock; unlocking ignores it.
QPAY_INLINE int16_t lock_service(int32_t record, int16_t length, int16_t handle, bool lock, bool once = false) {
  ensure_startup_checks();
  const int16_t code = lock ? SVC_LOCK : SVC_UNLOCK;
  const int64_t offset = record_offset(record, length);
  // Unlike in a transfer, a negative record does not stand for the current position: with a
  // positive length it is refused as an invalid argument.
  if (offset < 0) {
    platform::set_last_error(EINVAL, 1);
    return map_last_error(code);
  }
  // The narrowing loses nothing, because record_offset gives no value above INT32_MAX.
  const auto at = static_cast<int32_t>(offset);
  const int16_t done = lock ? region_lock(handle, at, length, once) : region_unlock(handle, at, length);
  if (done != 0) return map_last_error(code);
  return FS_OK;
}

}  // namespace

QPAY_INLINE_ACROSS_BEGIN

QPAY_INLINE_ACROSS int16_t fs_lock(int32_t record, int16_t length, int16_t handle) {
  return lock_service(record, length, handle, true);
}

QPAY_INLINE_ACROSS int16_t fs_unlock(int32_t record, int16_t length, int16_t handle) {
  return lock_service(record, length, handle, false);
}

QPAY_INLINE_ACROSS int16_t fs_try_lock(int32_t record, int16_t length, int16_t handle) {
  return lock_service(record, length, handle, true, true);
}

QPAY_INLINE_ACROSS_END

void fs_declare_unlocked(int16_t handle) { platform::dos_confine_locks(handle, 0, 0); }

void fs_confine_locks(int32_t record, int16_t length, int16_t handle) {
  const int64_t offset = record_offset(record, length);
  // A region out of reach is ignored without a result, leaving the handle's confinement as it was.
  if (offset >= 0) platform::dos_confine_locks(handle, offset, length);
}

int16_t fs_station() {
  ensure_startup_checks();
  return station_number();
}

int16_t fs_seek(int16_t handle, int32_t offset) {
  ensure_startup_checks();
  if (platform::dos_seek(handle, offset, 0) < 0) return map_last_error(SVC_SEEK);
  return FS_OK;
}

int16_t fs_date_time(char* date, char* time) {
  ensure_startup_checks();
  // One reading of the clock serves both strings, so they cannot fall on different sides of
  // midnight. Either pointer may be null to leave that string out.
  const platform::DateTime now = platform::now();
  const char separator = now.year < 2000 ? '/' : '.';
  const int parts[3] = {now.month, now.day, now.year % 100};
  if (date != nullptr) {
    // The digit pairs start at 0, 3 and 6, with separators at 2 and 5. March 7, 2005 gives
    // "03.07.05", and the same day in 1999 gives "03/07/99".
    for (int i = 0; i < 3; ++i) {
      date[i * 3] = static_cast<char>('0' + parts[i] / 10 % 10);
      date[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
      if (i < 2) date[i * 3 + 2] = separator;
    }
    date[8] = '\0';
  }
  if (time != nullptr) {
    time[0] = static_cast<char>('0' + now.hour / 10 % 10);
    time[1] = static_cast<char>('0' + now.hour % 10);
    time[2] = ':';
    time[3] = static_cast<char>('0' + now.minute / 10 % 10);
    time[4] = static_cast<char>('0' + now.minute % 10);
    time[5] = '\0';
  }
  return FS_OK;
}

int16_t file_service(int16_t code, const FileServiceArgs& a) {
  // Refused codes return before the start-up checks run. Those that pass leave SVC_DATE_TIME as
  // the only one to reach the default case below.
  if (code < SVC_CREATE || code > SVC_DATE_TIME || code == SVC_RESERVED) return FS_BAD_CODE;
  ensure_startup_checks();
  switch (code) {
    case SVC_CREATE: return fs_create(a.name, a.mode, a.handle_out);
    case SVC_DELETE: return fs_delete(a.name);
    case SVC_OPEN: return fs_open(a.name, a.mode, a.handle_out);
    case SVC_CLOSE: return fs_close(a.handle);
    case SVC_READ: return fs_read(a.buffer, a.record, a.length, a.handle);
    case SVC_WRITE: return fs_write(a.buffer, a.record, a.length, a.handle);
    case SVC_LOCK: return fs_lock(a.record, a.length, a.handle);
    case SVC_UNLOCK: return fs_unlock(a.record, a.length, a.handle);
    case SVC_PRINTER_SELECT: {
      // The printer service may write the number back, so a missing pointer is replaced by a local
      // 0: the default printer is chosen and the rewritten number is dropped.
      int16_t zero = 0;
      return fs_printer_select(a.number != nullptr ? a.number : &zero);
    }
    case SVC_PRINTER_CLOSE: return fs_printer_close();
    case SVC_STATION: return fs_station();
    case SVC_PRINT: return fs_print(a.buffer, a.length);
    case SVC_SEEK: return fs_seek(a.handle, a.offset);
    default: return fs_date_time(a.date, a.time);
  }
}

// Only the remembered values are reset; a printer handle still open is forgotten, not closed.
void reset_file_services_for_tests() {
  state = FileServiceState{};
  printer_state() = PrinterState{};
}
