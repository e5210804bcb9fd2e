// The last failure of a platform call: its errno and the DOS extended error DOS would give.
#include <cerrno>

#include "platform/host_io.h"

namespace platform {
namespace {

// Keeps one pair for the whole process, the host errno and its DOS error, which a new failure
// overwrites. A failing call goes through fail, which derives the DOS error from the errno unless
// the caller gives one, stores both and returns -1.
struct ErrorState {
  int errno_value = 0;
  int dos_error = 0;
};
ErrorState error_state;

}  // namespace

int dos_error_for(int errno_value) {
  switch (errno_value) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case ENAMETOOLONG: return kDosPathNotFound;
    case EMFILE: case ENFILE: return kDosTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case EBUSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case EAGAIN: return kDosLockViolation;
    case ENODEV: case ENXIO: case EXDEV: return kDosInvalidDrive;
    case EROFS: return kDosWriteProtect;
    case ENOSPC: case EFBIG: case EDQUOT: return kDosDiskFull;
    case EEXIST: return kDosFileExists;
    case EINVAL: return kDosInvalidFunction;
    // An errno without a case, such as EIO, becomes 31.
    default: return kDosGeneralFailure;
  }
}

int fail(int errno_value) { return fail(errno_value, dos_error_for(errno_value)); }

int fail(int errno_value, int dos_error) {
  set_last_error(errno_value, dos_error);
  // Set again because cleanup between the failure and this call, such as the closes in start_pipe,
  // may have changed it.
  errno = errno_value;
  return -1;
}

int last_errno() { return error_state.errno_value; }
int last_dos_error() { return error_state.dos_error; }

void set_last_error(int errno_value, int dos_error) {
  error_state.errno_value = errno_value;
  error_state.dos_error = dos_error;
}

void clear_last_error() { error_state = ErrorState{}; }

}  // namespace platform
