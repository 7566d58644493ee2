#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::test_support {

// Starts a program on its own (not waited for) with this process's environment
// less the variables named in `drop`, plus `extra` ("NAME=value" entries); its
// standard output and error go to one file. Answers the process id, or -1.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra, const std::vector<std::string>& drop,
                   const std::string& output);

// Waits on real time (a started program runs on its own) until the check
// holds, at most `seconds`; answers the last check.
bool Eventually(const std::function<bool()>& check, int seconds);

// The exit status once the program ended (128 + the signal when a signal ended
// it); -1, with the program killed, when it did not end within `seconds`.
int WaitForEnd(pid_t pid, int seconds);

}  // namespace platform::test_support
