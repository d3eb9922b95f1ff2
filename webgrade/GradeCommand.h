// tolvar grade, the command that serves the grading page; its process exit status.
#pragma once

#include <string>
#include <vector>

namespace webgrade {

int runGrade(const std::vector<std::string>& args);

}  // namespace webgrade
