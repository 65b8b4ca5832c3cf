#pragma once

#include <string>

// Asks for the keyword on the terminal without echo; reads one line of
// standard input when it is not a terminal. An empty answer is the empty
// keyword.
std::string PromptKeyword();
