#include "framework/app/program_objects.h"

namespace Quib {

CrashHandler gCrashHandler;
PerfTimer gFrameRateTimer;

void LinkProgramObjects() {}

}  // namespace Quib
