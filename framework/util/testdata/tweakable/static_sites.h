// Sites compiled into the test program: they announce themselves during
// static construction.
#pragma once
#include "framework/util/tweakable_site.h"

constexpr int SPEED_FAST = 3;

inline int StaticSpeed() { return M(SPEED_FAST); }
inline double StaticGravity() { return M(2.5); }
inline const char* StaticTitle() { return M("static"); }
