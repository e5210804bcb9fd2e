// Key codes: plain characters are their byte values, named keys fixed negative codes.
#pragma once
#include <cstdint>

enum KeyCode : int16_t {
  KEY_F1 = -1, KEY_F2 = -2, KEY_F3 = -3, KEY_F4 = -4, KEY_F5 = -5, KEY_F6 = -6,
  KEY_F7 = -7, KEY_F8 = -8, KEY_F9 = -9,
  KEY_UP = -11, KEY_DOWN = -12, KEY_LEFT = -13, KEY_RIGHT = -14,
  KEY_BACKSPACE = -15, KEY_DELETE = -16, KEY_ESC = -17,
};
constexpr int16_t KEY_CTRL_C = 3;
constexpr int16_t KEY_TAB = 9;
constexpr int16_t KEY_RETURN = 13;
constexpr int16_t KEY_ABORT = 26;   // Ctrl-Z
// The back-up result of every entry routine.
constexpr int16_t BACK_UP = 45;
