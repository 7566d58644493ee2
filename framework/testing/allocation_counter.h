#pragma once

namespace Quib::testing {

// Counts calls of the global operator new of the program that links this
// library (it replaces operator new). Used to show that a path allocates nothing.
long long AllocationCount();

}  // namespace Quib::testing
