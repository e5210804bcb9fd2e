// The version text of the screen-and-input library: the same for every program of every
// application linked with it (the calculator shows it in its title).
#pragma once

constexpr char LIBRARY_VERSION[] = "02.09";
