#pragma once

#include "cli/CliArgs.h"

// Runs a parsed command; throws TCliError on failure.
void RunCommand(const TCliArgs& args);
