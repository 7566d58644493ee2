#pragma once

namespace Quib {

// Formats the wide text and hands it, narrowed, to the debugger output.
void OutputDebugTrace(const wchar_t* format, ...);

}  // namespace Quib
