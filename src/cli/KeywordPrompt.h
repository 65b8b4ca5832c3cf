#pragma once

#include <string>

// Asks for the keyword on the terminal without echo; reads one line of
// standard input when it is not a terminal. An empty line is the empty
// keyword; input that ends without a line is a usage error.
std::string PromptKeyword();
