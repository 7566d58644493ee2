#pragma once
#include "platform/message_box.h"

namespace platform::sdl {

// Shows the box with SDL when a display is there (and VELMORA_HEADLESS is
// not set); answers 0 when it could not.
int ShowSdlMessageBox(const MessageBoxRequest& request);

// Makes SDL's box the presenter of platform::ShowMessageBox.
void InstallSdlMessageBox();

}  // namespace platform::sdl
