#pragma once
// The two ways a command ends badly. The dispatcher turns each into one line on
// stderr and an exit code, so no command ever exits the process itself.

#include <stdexcept>
#include <string>

// The command line itself is wrong (exit code 2).
class EOxUsage : public std::runtime_error {
public:
  explicit EOxUsage(const std::string& message) : std::runtime_error(message) {}
};

// The command was understood but could not be carried out (exit code 1).
class EOxFailure : public std::runtime_error {
public:
  explicit EOxFailure(const std::string& message) : std::runtime_error(message) {}
};

// The command failed and has already said why, one line per problem
// (exit code 1, nothing more to print).
class EOxReported : public std::runtime_error {
public:
  EOxReported() : std::runtime_error("") {}
};

enum TOxExitCode { ecSuccess = 0, ecFailure = 1, ecUsage = 2 };
