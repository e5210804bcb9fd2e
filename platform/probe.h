// The operating-system probe. On Linux there is no network shell, no multi-user interrupts,
// no Concurrent DOS and the DOS version is 5.0; tests substitute the answers to reach every
// branch of the detection and of the network and multi-user calls.
#pragma once
#include <cstdint>

namespace platform {

struct ProbeAnswers {
  uint8_t dos_major = 5;
  uint8_t dos_minor = 0;
  // Interrupt 21h calls of the network-shell detection: answered or not.
  bool answers_db00 = false;
  bool answers_f002 = false;
  bool answers_dc00 = false;
  bool answers_ea01 = false;
  // Segments of interrupt vectors 7Fh and 67h.
  uint16_t vector_7f_segment = 0;
  uint16_t vector_67_segment = 0;
  // Interrupt 21h AX=4451h: carry set (not supported) or AL returned.
  bool carry_4451 = true;
  uint8_t al_4451 = 0;
  // Station numbers from the network shell (EE00h AL), interrupt 7Fh and interrupt E0h.
  uint8_t al_ee00 = 0;
  uint8_t al_7f = 0;
  uint8_t al_e0 = 0;
  // Locks and printers through system calls of types 6, 7, 23: refused when false.
  bool system_locks = false;
  bool system_printers = false;
};

// The answers in force (the defaults above unless a test changed them).
ProbeAnswers& probe();
void reset_probe();

}  // namespace platform
