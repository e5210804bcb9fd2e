// The abort prompt of every input loop (Ctrl-Z): continue, leave the program for the module
// or product menu, or end the process. Field entry, the look-up list and the RTN prompt
// open it.
#pragma once

// "Abort exit, Quit, Product menu, Module menu:" on the message line (or the console when
// not `on_screen`); returns on A, requests the module menu on M and the product menu on P,
// and ends the process on Q with the screen reset.
void abort_prompt(bool on_screen);
