#include "framework/app/program_objects.h"

namespace Quib {

CrashHandler gCrashHandler;
PerformanceTimer gFrameRateTimer;

void LinkProgramObjects() {}

}  // namespace Quib
