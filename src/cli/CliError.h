#pragma once

#include <stdexcept>
#include <string>

enum TCliExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,  // the work failed
  kExitUsage = 2,    // the command line was wrong
};

// Ends a command; main prints the message as the one error line.
class TCliError : public std::runtime_error {
 public:
  TCliError(TCliExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  TCliExitCode Code() const { return code_; }

 private:
  TCliExitCode code_;
};

inline TCliError UsageError(const std::string& message) { return {kExitUsage, message}; }
inline TCliError WorkError(const std::string& message) { return {kExitFailure, message}; }
