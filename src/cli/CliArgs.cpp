/*
 * Parses the command line for one command: the first argument picks an entry of a fixed table,
 * whose option mask and positional count decide which options are accepted and how many file
 * arguments are required. TArgReader walks the remaining arguments once, storing options into
 * TCliArgs and collecting positionals, and checks counts and required text only after the walk.
 * Every rejection is thrown as a usage error, so no partly filled result is ever returned.
 */
#include "cli/CliArgs.h"

#include <array>
#include <string_view>

#include "cli/CliError.h"

namespace {

// Bit flags; a command's mask is the OR of those it accepts. --color-managed has no flag and is
// accepted by every command.
enum TOption : unsigned {
  kKey = 1,
  kText = 2,
  kSet = 4,
  kNative = 8,
  kOut = 16,
  kSeal = 32,
  kAllowLossy = 64,
};

struct TCommandInfo {
  std::string_view name;
  TCliCommand command;
  unsigned options;
  int positionals;  // 1: INPUT; 2: INPUT OUTPUT
};

// Granted to every command that writes an output file; reveal, info and capacity get kNative
// alone.
constexpr unsigned kWrites = kSet | kNative;

// The array size must match the number of entries listed.
constexpr std::array<TCommandInfo, 9> kCommands{{
    {"encrypt", TCliCommand::Encrypt, kKey | kWrites | kSeal | kAllowLossy, 2},
    {"decrypt", TCliCommand::Decrypt, kKey | kWrites | kAllowLossy, 2},
    {"hide", TCliCommand::Hide, kText | kWrites | kAllowLossy, 2},
    {"reveal", TCliCommand::Reveal, kNative, 1},
    {"erase", TCliCommand::Erase, kWrites | kAllowLossy, 2},
    {"convert", TCliCommand::Convert, kWrites, 2},
    {"info", TCliCommand::Info, kNative, 1},
    {"capacity", TCliCommand::Capacity, kNative, 1},
    {"genkey", TCliCommand::GenKey, kOut, 0},
}};

// Exact, case-sensitive match against the table.
const TCommandInfo& FindCommand(const std::string& name) {
  for (const TCommandInfo& info : kCommands) {
    if (info.name == name) return info;
  }
  throw UsageError("unknown command '" + name + "'");
}

class TArgReader {
 public:
  TArgReader(const TCommandInfo& info, TCliArgs& args) : info_(info), args_(args) {}

  void Read(const std::vector<std::string>& arguments) {
    bool optionsEnded = false;
    std::vector<std::string> positionals;
    // Index 0 holds the command name, so scanning starts at 1.
    for (pos_ = 1; pos_ < arguments.size(); ++pos_) {
      const std::string& argument = arguments[pos_];
      // After "--", an empty argument, a lone "-" or any word not starting with '-' is positional.
      if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
        positionals.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else {
        Option(argument, arguments);
      }
    }
    Positionals(positionals);
    // Checked after the walk so -t or --text-file may appear anywhere on the line.
    if ((info_.options & kText) != 0 && !args_.text && !args_.textFile) {
      throw UsageError(std::string(info_.name) + " needs -t TEXT or --text-file FILE");
    }
  }

 private:
  // Allow runs before Value, so a forbidden option fails even when its value is missing.
  void Option(const std::string& option, const std::vector<std::string>& arguments) {
    if (option == "-k") {
      Allow(kKey, option);
      // -k and --key-file exclude each other, and each may be given once.
      Once(args_.keyword, args_.keyFile, option, Value(option, arguments));
    } else if (option == "--key-file") {
      Allow(kKey, option);
      Once(args_.keyFile, args_.keyword, option, Value(option, arguments));
    } else if (option == "-t") {
      Allow(kText, option);
      Once(args_.text, args_.textFile, option, Value(option, arguments));
    } else if (option == "--text-file") {
      Allow(kText, option);
      Once(args_.textFile, args_.text, option, Value(option, arguments));
    } else if (option == "--set") {
      Allow(kSet, option);
      Assignment(Value(option, arguments));
    } else if (option == "--native") {
      Allow(kNative, option);
      args_.native = true;
    } else if (option == "--color-managed") {
      args_.colorManaged = true;
    } else if (option == "--seal") {
      Allow(kSeal, option);
      args_.seal = true;
    } else if (option == "--allow-lossy") {
      Allow(kAllowLossy, option);
      args_.allowLossy = true;
    } else if (option == "--out") {
      Allow(kOut, option);
      // --out has no rival option, so an empty optional stands in its place.
      std::optional<std::string> none;
      Once(args_.keyOut, none, option, Value(option, arguments));
    } else {
      throw UsageError("unknown option '" + option + "'");
    }
  }

  void Allow(TOption option, const std::string& name) const {
    if ((info_.options & option) == 0) {
      throw UsageError("option '" + name + "' is not valid with " + std::string(info_.name));
    }
  }

  // Advances pos_ past the value so Read's loop skips it; a value beginning with '-' is taken as
  // it is, so "-t -x" hides "-x".
  const std::string& Value(const std::string& option, const std::vector<std::string>& arguments) {
    if (++pos_ >= arguments.size()) throw UsageError("option '" + option + "' needs a value");
    return arguments[pos_];
  }

  // One value per option; `rival` is the option it excludes.
  static void Once(std::optional<std::string>& slot, const std::optional<std::string>& rival,
                   const std::string& option, const std::string& value) {
    // Repeating the same option also fails, since its slot is then set.
    if (slot || rival) throw UsageError("option '" + option + "' conflicts with an earlier option");
    slot = value;
  }

  void Assignment(const std::string& value) {
    const std::size_t equals = value.find('=');
    // Splits at the first '=': "a=b=c" gives field "a", value "b=c"; "a=" gives an empty value,
    // "=b" is rejected.
    if (equals == std::string::npos || equals == 0) {
      throw UsageError("--set needs FIELD=VALUE, got '" + value + "'");
    }
    args_.sets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
  }

  void Positionals(const std::vector<std::string>& positionals) const {
    // The count must match exactly, never fewer or more.
    if (static_cast<int>(positionals.size()) != info_.positionals) {
      throw UsageError(std::string(info_.name) + " takes " + ExpectedText() + ", got " +
                       std::to_string(positionals.size()) + " argument(s)");
    }
    if (info_.positionals >= 1) args_.input = positionals[0];
    if (info_.positionals >= 2) args_.output = positionals[1];
  }

  std::string ExpectedText() const {
    switch (info_.positionals) {
      case 0:
        return "no file argument";
      case 1:
        return "INPUT";
      default:
        return "INPUT OUTPUT";
    }
  }

  const TCommandInfo& info_;
  TCliArgs& args_;
  // Shared between Read's loop and Value, which consumes option values.
  std::size_t pos_ = 1;
};

}  // namespace

// --help, -h and --version count only as the first argument; "encrypt --help" fails as an unknown
// option.
TCliArgs ParseArgs(const std::vector<std::string>& arguments) {
  TCliArgs args;
  if (arguments.empty()) throw UsageError("no command given (see --help)");
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") {
    args.command = TCliCommand::Help;
  } else if (first == "--version") {
    args.command = TCliCommand::Version;
  } else {
    const TCommandInfo& info = FindCommand(first);
    args.command = info.command;
    TArgReader(info, args).Read(arguments);
    return args;
  }
  // Help and version take nothing further: "--help x" is rejected.
  if (arguments.size() > 1) throw UsageError("'" + first + "' takes no further arguments");
  return args;
}
