// The error mapping of the file services: a failed call's errno, then its DOS extended
// error, each looked up in the ordered pairs of the function code; the first pair that
// matches gives the result. The errno pairs are kept by symbolic condition, since the host's
// numbering is not the one the tables were written for.
#include <cerrno>
#include <cstdint>

#include "core/console_print.h"
#include "core/seams.h"
#include "platform/console.h"
#include "records/file_service.h"
#include "records/region_lock.h"

namespace {

struct ErrorPair {
  int error;
  int16_t result;
};

struct ErrorList {
  const ErrorPair* pairs;
  int count;
};

template <int N>
constexpr ErrorList list_of(const ErrorPair (&pairs)[N]) { return {pairs, N}; }

// A read-only file system (EROFS, which the tables' system did not have) refuses a create, a
// delete or an open for writing as an access failure.
constexpr ErrorPair kErrnoCreate[] = {
    {ENOENT, FS_NOT_FOUND}, {EEXIST, FS_EXISTS},   {EACCES, FS_DENIED},  {ENOTDIR, FS_NOT_FOUND},
    {EMFILE, FS_TOO_MANY},  {ENOSPC, FS_DISK_FULL}, {EXDEV, FS_BAD_PATH}, {EROFS, FS_DENIED}};
constexpr ErrorPair kErrnoDelete[] = {
    {ENOENT, FS_NOT_FOUND}, {EACCES, FS_NOT_FOUND}, {ENOTDIR, FS_NOT_FOUND}, {EXDEV, FS_BAD_PATH},
    {EROFS, FS_DENIED}};
constexpr ErrorPair kErrnoOpen[] = {
    {ENOENT, FS_NOT_FOUND},  {EEXIST, FS_EXISTS}, {EACCES, FS_DENIED},   {EMFILE, FS_TOO_MANY},
    {ENOSPC, FS_DISK_FULL},  {EBADF, FS_DENIED},  {EXDEV, FS_BAD_PATH},  {EROFS, FS_DENIED}};
constexpr ErrorPair kErrnoClose[] = {{EBADF, FS_BAD_HANDLE}};
constexpr ErrorPair kErrnoRead[] = {
    {EBADF, FS_BAD_HANDLE}, {ENOSPC, FS_DISK_FULL}, {EACCES, FS_LOCKED}, {EAGAIN, FS_LOCKED}};
constexpr ErrorPair kErrnoWrite[] = {
    {EBADF, FS_BAD_HANDLE}, {EFBIG, FS_DISK_FULL}, {ENOSPC, FS_DISK_FULL}, {EACCES, FS_LOCKED}};
constexpr ErrorPair kErrnoLock[] = {
    {EBADF, FS_BAD_HANDLE}, {EACCES, FS_LOCKED}, {EDEADLOCK, FS_LOCKED}, {EAGAIN, FS_LOCKED}};

constexpr ErrorPair kDosCreate[] = {{15, FS_BAD_PATH}, {152, FS_BAD_PATH}, {156, FS_NOT_FOUND}};
constexpr ErrorPair kDosDelete[] = {
    {15, FS_BAD_PATH}, {128, FS_DENIED}, {152, FS_BAD_PATH}, {156, FS_NOT_FOUND}, {255, FS_NOT_FOUND}};
constexpr ErrorPair kDosOpen[] = {
    {5, FS_DENIED},    {15, FS_BAD_PATH},  {128, FS_DENIED},  {129, FS_TOO_MANY},
    {142, FS_DENIED},  {152, FS_BAD_PATH}, {157, FS_TOO_MANY}, {255, FS_NOT_FOUND}};
constexpr ErrorPair kDosTransfer[] = {{162, FS_LOCKED}};
// Error 1 (locking not supported) and 253 count as success.
constexpr ErrorPair kDosLock[] = {
    {1, FS_OK},       {2, FS_LOCKED},   {33, FS_LOCKED}, {128, FS_LOCKED},
    {162, FS_LOCKED}, {253, FS_OK},     {255, FS_LOCKED}};

// Indexed by function code 0..7; close has an empty DOS list.
constexpr ErrorList kErrnoTable[] = {
    list_of(kErrnoCreate), list_of(kErrnoDelete), list_of(kErrnoOpen), list_of(kErrnoClose),
    list_of(kErrnoRead),   list_of(kErrnoWrite),  list_of(kErrnoLock), list_of(kErrnoLock)};
constexpr ErrorList kDosTable[] = {
    list_of(kDosCreate),   list_of(kDosDelete),   list_of(kDosOpen), {nullptr, 0},
    list_of(kDosTransfer), list_of(kDosTransfer), list_of(kDosLock), list_of(kDosLock)};
constexpr int kTableCodes = 8;

// An unclassified failure, kept for its console report until no header lock is held: a
// station waiting at that prompt must not keep the other stations out of a file, nor end
// (its input closed) in the middle of an update.
struct UnknownError {
  bool pending;
  int16_t function_code;
  int errno_value;
  int dos_error;
};
UnknownError report{};
bool wait_for_key = true;

bool find_result(const ErrorList& list, int error, int16_t* result) {
  for (int i = 0; i < list.count; ++i) {
    if (list.pairs[i].error == error) {
      *result = list.pairs[i].result;
      return true;
    }
  }
  return false;
}

}  // namespace

int16_t map_io_error(int16_t function_code, int errno_value, int dos_error) {
  if (function_code < 0 || function_code >= kTableCodes) return FS_UNCLASSIFIED;
  int16_t result = FS_UNCLASSIFIED;
  if (errno_value >= 0 && find_result(kErrnoTable[function_code], errno_value, &result)) {
    return result;
  }
  if (find_result(kDosTable[function_code], dos_error, &result)) return result;
  if (!report.pending) report = UnknownError{true, function_code, errno_value, dos_error};
  if (!holds_header_lock()) show_unknown_error();
  return FS_UNCLASSIFIED;
}

void show_unknown_error() {
  if (!report.pending) return;
  const UnknownError shown = report;
  report.pending = false;
  console_print("\nUnknown Error:Function Code:%d: errno:%d:", shown.function_code, shown.errno_value);
  console_print(" doserrno:%d:", shown.dos_error);
  if (!wait_for_key) {
    console_print("\n");
    return;
  }
  console_print("\nTouch RTN:");
  platform::console_read_byte();
  // The report stood beside the screen, which is drawn again without it.
  runtime_seams.console_written();
}

void unknown_errors_without_key() { wait_for_key = false; }
