// Tuning values of a test scene; the test registers one site per marked value.
#include "framework/util/tweakable_site.h"

const char* Title() { return M("Night\t\\"); }
int Speed() { return M(-30); }
double Gravity() { return M(1.25f); }
float Scale() { return M(2); }
int Mask() { return M(0XfF); }
int Pair() { return M(8) + M2(9); }
int Named() { return M(SPEED_SLOW); }
/* M(99) inside a block comment
   that spans lines, M(98) */
const char* Text() { return "M(1) in a string"; }  // M(2) in a comment
int Zoom() { return ZOOM(2) + M(70); }
int Unmarked() { return 5; }
