// A full screen of sample text for the screen demo and the screen benchmark: a title row,
// eighteen lines of text (every third in the prompt attribute) and a rule on row 21.
#pragma once

namespace sample_screen {

// Clears the screen and draws the sample with `title` on row 0.
void draw(const char* title);

}  // namespace sample_screen
