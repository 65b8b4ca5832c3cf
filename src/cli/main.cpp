/*
 * Parses the arguments after the program name and runs the command. Each exception becomes a
 * stderr message and an exit code, with TCliError supplying its own code.
 */
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliError.h"
#include "cli/Commands.h"

namespace {

int Fail(TCliExitCode code, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "veilpix-cli: error: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    RunCommand(ParseArgs(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const TCliError& error) {
    return Fail(error.Code(), error.what());
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "out of memory");
  } catch (const std::exception& error) {
    return Fail(kExitFailure, error.what());
  }
  // A write error on stdout may only show at this flush, so it turns success into failure.
  if (std::fflush(stdout) != 0) return Fail(kExitFailure, "cannot write to standard output");
  return kExitSuccess;
}
