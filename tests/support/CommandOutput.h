#pragma once

#include <cstdio>
#include <string>

struct CommandOutput {
  std::string text;  // what the command wrote on its standard output
  int status = -1;   // as pclose gives it; -1 when the command did not start
};

// Runs `command` through the shell.
inline CommandOutput RunCommand(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.text.append(chunk, n);
  result.status = pclose(pipe);
  return result;
}

// What a tool wrote on its standard output and error, whatever its status.
inline std::string RunTool(const std::string& command) {
  return RunCommand(command + " 2>&1").text;
}
