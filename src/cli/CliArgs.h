#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class TCliCommand { Help, Version, Encrypt, Decrypt, Hide, Reveal, Erase, Convert, Info, Capacity, GenKey };

struct TCliArgs {
  TCliCommand command = TCliCommand::Help;
  std::optional<std::string> keyword;  // -k
  std::optional<std::string> keyFile;  // --key-file
  std::optional<std::string> text;     // -t
  std::optional<std::string> textFile;  // --text-file
  std::vector<std::pair<std::string, std::string>> sets;  // --set FIELD=VALUE, in order
  bool native = false;
  bool colorManaged = false;  // --color-managed
  bool seal = false;        // encrypt --seal
  bool allowLossy = false;  // --allow-lossy
  std::optional<std::string> keyOut;  // genkey --out
  std::string input;
  std::string output;
};

// Throws a usage error for anything the contract does not allow.
TCliArgs ParseArgs(const std::vector<std::string>& arguments);
