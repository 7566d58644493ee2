#pragma once
#include "framework/app/perf_timer.h"
#include "framework/diagnostics/crash_handler.h"
#include "framework/http/http_transfer.h"

namespace Quib {

// The framework's objects that exist once per process: built before the
// program's entry routine, in the order below, and destroyed after it returns,
// in the reverse order. (The crash upload's texts, server host and window
// messages are constant-initialised by the crash reporter itself, so they are
// in place even before these.)
extern CrashHandler gCrashHandler;  // installs the crash filter
extern PerfTimer gFrameRateTimer;   // the frames-per-second display's timer, all zero
// Carries a crash report's "Send Report"; idle at start. Its destructor waits
// for its worker.
extern HTTPTransfer gUploadTransfer;

// Keeps this file's objects in every program that builds an application.
void LinkProgramObjects();

}  // namespace Quib
