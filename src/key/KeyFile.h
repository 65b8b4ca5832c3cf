#pragma once

#include <optional>
#include <string>
#include <string_view>

// Writes the keyword as one line ended by CR LF, replacing the file; the
// file is readable by its owner only. False with `error` set on failure.
bool WriteKeyFile(const std::string& path, std::string_view keyword, std::string* error = nullptr);

// The first line of the file (lines end with CR LF, LF or CR), spaces kept;
// empty for an empty file. Nothing when the file cannot be read.
std::optional<std::string> ReadKeyFile(const std::string& path, std::string* error = nullptr);
