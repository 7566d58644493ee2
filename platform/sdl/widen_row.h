#pragma once
#include <cstdint>
#include <vector>

namespace platform::sdl {

// The first window column of each of `picture` columns shown `window`
// columns wide (nearest picture column), one past the last at the end;
// answers the most window columns one picture column takes.
int ColumnStarts(int picture, int window, std::vector<int>& starts);

// Writes picture pixels [x0, x1) of a row as runs of window columns from
// `out` on: picture column x fills window columns [starts[x], starts[x + 1]).
// Each run is written whole, a block of four at a time where the blocks end
// inside the area, and the next run overwrites what a block wrote past its
// own: a picture shown 3.6 times as wide is a store a picture pixel rather
// than a look-up a window pixel.
void WidenRow(uint32_t* out, const uint32_t* from, int x0, int x1, const int* starts, int longest);

}  // namespace platform::sdl
