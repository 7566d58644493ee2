// Tuning values of a test scene; the test registers one site per marked value.
#include "framework/util/tweakable_site.h"

const char* Title() { return M("Farm \"day\"\n"); }
int Speed() { return M(12); }
double Gravity() { return M(9.81); }
float Scale() { return M(1.5f); }
int Mask() { return M(0x10); }
int Pair() { return M(3) + M2(-4); }
int Named() { return M(SPEED_FAST); }
/* M(99) inside a block comment
   that spans lines, M(98) */
const char* Text() { return "M(1) in a string"; }  // M(2) in a comment
int Zoom() { return ZOOM(2) + M(7); }
int Unmarked() { return 5; }
