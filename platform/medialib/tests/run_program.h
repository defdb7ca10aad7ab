// Runs a program from a test: spawned without a fork of the test process,
// which ThreadSanitizer does not allow once threads run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// Runs a program (no shell) and gives its exit status and standard output.
// With a marker, whenAt(pid) runs once the output first holds it.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, const std::string& marker = "",
               const std::function<void(int)>& whenAt = {});

}  // namespace fixtures
