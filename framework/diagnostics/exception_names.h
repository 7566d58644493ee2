#pragma once
#include <cstdint>

#include "platform/crash_handler.h"

namespace Quib {

// The exception code a crash is reported under: the fault's kind from the
// signal and its si_code (an access violation, a stack overflow, a division
// by zero ...); an uncaught C++ exception and an abort have codes without a
// name.
uint32_t ExceptionCodeOf(const platform::CrashReport& report);

// The name of an exception code ("Access Violation"), or null for a code
// without one.
const char* ExceptionName(uint32_t code);

}  // namespace Quib
