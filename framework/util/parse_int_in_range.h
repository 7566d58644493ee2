#pragma once
#include <string>

namespace Quib {

// Decimal digits with an optional leading '-', and nothing else, whose value
// lies within [low, high]. Anything else (empty, a blank, a sign of its own,
// a value outside, however long) fails and leaves `out` as it was: the one
// parse of numbers given on a command line.
bool ParseIntInRange(const std::string& text, long long low, long long high, long long* out);

}  // namespace Quib
