#pragma once
#include "framework/util/pak_interface.h"

namespace Quib {

// The program's one pak interface, made and published by the program's static
// start-up (before main), so every module finds it through GetPakInterface.
PakInterface& AppPakInterface();

}  // namespace Quib
