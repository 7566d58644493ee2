#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::test_support {

// Starts a program on its own (not waited for) with this process's environment
// less the variables named in `drop`, plus `extra` ("NAME=value" entries); its
// standard output and error go to one file. Answers the process id, or -1.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra, const std::vector<std::string>& drop,
                   const std::string& output);

}  // namespace platform::test_support
