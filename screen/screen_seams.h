// The screen layer's part of the runtime seams (core/seams.h): the message display, the
// fatal text on the message line, the screen a program's end leaves, the window table the
// pool's reset discards.
#pragma once

// Installs the record layer's seams, then show_message, show_fatal_text, leave_screen and
// pool_discarded.
void install_screen_seams();
