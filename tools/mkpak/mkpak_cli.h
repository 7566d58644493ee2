#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace mkpak {

// Runs the pak writer with the given arguments (without the program name).
// Answers the process exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mkpak
