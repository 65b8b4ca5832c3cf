#pragma once

// The text of --help.
extern const char kHelpText[];
