// The entry of a program an executable lists among its own but does not hold yet: the
// operator learns so in a message window and the module menu comes back, instead of a
// loader failure written over the screen. The executables name it for those programs.
#pragma once

// Shows message 414 with the program identifier of the pending request, then requests the
// module menu of its application. Never returns.
[[noreturn]] void program_not_installed();
