// Host helpers shared by the platform's own files: failure bookkeeping (every failing call
// records its errno and the DOS extended error DOS would give; injected faults are consumed
// here) and complete writes. Not for callers outside platform/.
#pragma once
#include <cstddef>

#include "platform/dos_file.h"
#include "platform/inlining.h"
#include "platform/signals.h"

namespace platform {

// DOS extended errors the platform gives.
constexpr int kDosInvalidFunction = 1;
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosInvalidDrive = 15;
constexpr int kDosWriteProtect = 19;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosLockViolation = 33;
constexpr int kDosSharingBufferExceeded = 36;
constexpr int kDosDiskFull = 39;
constexpr int kDosFileExists = 80;

// The DOS extended error for a host errno.
int dos_error_for(int errno_value);

// Records errno_value with its DOS error (or the one given) and gives -1. Cold, as every
// function here marked so: called on failures only, so that the compiler lays the callers'
// paths of success out together, apart from them.
[[gnu::cold]] int fail(int errno_value);
[[gnu::cold]] int fail(int errno_value, int dos_error);

// Counts a call of the kind; true when a planned fault of the kind is due now, with
// *errno_value its errno. Inline: every transfer and lock asks, and almost always nothing is
// planned. Every call to the host's file services passes here first, which makes it a safe
// point for a noted fatal signal (signals.h).
struct FaultCounts {
  bool armed = true;   // the environment not read yet, or a fault planned
  int64_t calls[static_cast<int>(Fault::count)] = {};
};
extern FaultCounts fault_counts;
[[gnu::cold]] bool planned_fault_due(Fault kind, int* errno_value);
QPAY_INLINE bool fault_due(Fault kind, int* errno_value) {
  end_if_signalled();
  ++fault_counts.calls[static_cast<int>(kind)];
  return fault_counts.armed && planned_fault_due(kind, errno_value);
}

// Writes all bytes, resuming after interrupts and partial writes. Gives the bytes written,
// which is fewer than length only when the descriptor failed (errno set).
size_t write_fully(int fd, const char* bytes, size_t length);

}  // namespace platform
