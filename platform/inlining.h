// Inlining of the record transfer and lock paths.
//
// After each system call the processor mispredicts every return into a frame that was live
// across the call (some 12 ns each on the machines measured), so a record operation, which
// makes some fifteen system calls, pays for every frame between itself and them. The few
// functions of those paths are inlined into their callers: QPAY_INLINE within a file, and
// QPAY_INLINE_ACROSS for an entry point that link-time optimisation inlines into the callers
// in other files (the release build). Without it (the test builds) such a call stays a
// call; the compiler's warning that it might is kept quiet between QPAY_INLINE_ACROSS_BEGIN
// and QPAY_INLINE_ACROSS_END.
#pragma once

#define QPAY_INLINE inline __attribute__((always_inline))
#define QPAY_INLINE_ACROSS __attribute__((always_inline))
#define QPAY_INLINE_ACROSS_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")
#define QPAY_INLINE_ACROSS_END _Pragma("GCC diagnostic pop")
