// A program's command line: see command_line.h.
#include "host/command_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/program_end.h"

#ifndef VORN_VERSION
// Reads argv against a program's table of options and builds the usage text from that same table,
// so parsing and help share one source. ReadCommandLine walks the arguments once, finds each
// option by long or short name and files its value under the long name. The first argument that
// does not fit goes to RefuseCommandLine, whose status is passed straight back to the caller.
// Nothing is kept between calls. The version defined here stands in when the build supplies none.
#define VORN_VERSION "unknown"
#endif

namespace vorn::host {
namespace {

constexpr CommandOption kHelp{"--help", "", "show this text and end"};
constexpr CommandOption kVersion{"--version", "", "show the version and end"};

// The option as the usage line shows it ("--mode WxHxD", "-j N").
std::string Synopsis(const CommandOption& option) {
  std::string text(option.short_name.empty() ? option.name : option.short_name);
  if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

// The option as the table shows it ("-j, --jobs N").
std::string TableEntry(const CommandOption& option) {
  std::string text;
  if (!option.short_name.empty()) {
    text += option.short_name;
    text += ", ";
  }
  text += option.name;
  if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

// The program's own options are searched first, so a listed "--help" or "--version" takes the
// place of the built-in one. The result points into the caller's table or at the constants above.
const CommandOption* Find(const ProgramDescription& program, std::string_view name) {
  for (const CommandOption& option : program.options) {
    if (option.name == name) return &option;
  }
  if (name == kHelp.name) return &kHelp;
  if (name == kVersion.name) return &kVersion;
  return nullptr;
}

// The option whose short name `argument` starts with ("-j4" or "-j"), if any; a flag's short
// name must be the whole argument.
const CommandOption* FindShort(const ProgramDescription& program, std::string_view argument) {
  for (const CommandOption& option : program.options) {
    // Every string starts with an empty one, so without the first test an option lacking a short
    // name would match any argument.
    if (option.short_name.empty() || !argument.starts_with(option.short_name)) continue;
    // The first match in table order wins: a value option "-j" listed before "-jx" takes "-jx" as
    // the value "x".
    if (argument.size() == option.short_name.size() || !option.value.empty()) return &option;
  }
  return nullptr;
}

}  // namespace

std::string UsageText(const ProgramDescription& program) {
  std::vector<const CommandOption*> all;
  for (const CommandOption& option : program.options) all.push_back(&option);
  all.push_back(&kHelp);
  all.push_back(&kVersion);

  std::string text;
  if (program.forms.empty()) {
    text = "usage: ";
    text += program.name;
    for (const CommandOption* option : all) text += " [" + Synopsis(*option) + "]";
    if (!program.operands.empty()) {
      text += ' ';
      text += program.operands;
    }
    text += "\n";
  }
  for (size_t i = 0; i < program.forms.size(); ++i) {
    // Both prefixes are seven characters long, which lines up the program names.
    text += i == 0 ? "usage: " : "   or: ";
    text += program.name;
    text += ' ';
    text += program.forms[i];
    text += "\n";
  }
  text += program.summary;
  text += "\n\n";
  size_t width = 0;
  for (const CommandOption* option : all) width = std::max(width, TableEntry(*option).size());
  // Two spaces before the entry and two after the widest one: if that is "-j, --jobs N" (12), help
  // starts at column 16, and "--help" (6) is followed by 8 spaces.
  const std::string indent(width + 4, ' ');
  for (const CommandOption* option : all) {
    std::string entry = TableEntry(*option);
    text += "  " + entry + std::string(width + 2 - entry.size(), ' ');
    for (char c : option->help) {
      text += c;
      if (c == '\n') text += indent;
    }
    text += "\n";
  }
  if (!program.epilogue.empty()) {
    text += "\n";
    text += program.epilogue;
    text += "\n";
  }
  return text;
}

int RefuseCommandLine(const ProgramDescription& program, std::string_view message) {
  const std::string name(program.name);
  const std::string usage =
      program.brief_usage.empty()
          ? UsageText(program)
          : "usage: " + name + " " + std::string(program.brief_usage) + "\nTry '" + name +
                " --help' for more.\n";
  // A string_view need not end in a null, hence the explicit lengths.
  std::fprintf(stderr, "%.*s: %.*s\n%s", int(program.name.size()), program.name.data(),
               int(message.size()), message.data(), usage.c_str());
  return pc::kExitUsage;
}

std::optional<int> ReadCommandLine(int argc, const char* const* argv,
                                   const ProgramDescription& program, CommandValues& values,
                                   std::vector<std::string>* operands) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is too short to be an option and falls through to the operands, as does a dashed
    // argument that matches no short name.
    if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-') {
      if (const CommandOption* option = FindShort(program, argument)) {
        std::string value(argument.substr(option->short_name.size()));
        if (!option->value.empty() && value.empty()) {
          if (i + 1 >= argc) {
            return RefuseCommandLine(program, std::string(option->short_name) +
                                                  " needs a value: " + Synopsis(*option));
          }
          // The next argument is taken whatever it looks like: "-j --help" sets the value
          // "--help".
          value = argv[++i];
        }
        // Short and long spellings share one entry, so the last one given wins.
        values[std::string(option->name)] = std::move(value);
        continue;
      }
    }
    if (argument.size() < 3 || argument.substr(0, 2) != "--") {
      if (operands) {
        operands->emplace_back(argument);
        continue;
      }
      return RefuseCommandLine(program, "unexpected argument '" + std::string(argument) + "'");
    }
    const size_t equals = argument.find('=');
    // Without '=' the position is npos, and substr yields the whole argument.
    const std::string_view name = argument.substr(0, equals);
    const CommandOption* option = Find(program, name);
    if (!option) return RefuseCommandLine(program, "unknown option '" + std::string(name) + "'");
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string_view::npos) {
        return RefuseCommandLine(program, std::string(name) + " takes no value");
      }
    } else if (equals != std::string_view::npos) {
      // Only the first '=' splits: "--mode=a=b" gives "a=b", and "--mode=" gives an empty value.
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return RefuseCommandLine(program,
                               std::string(name) + " needs a value: " + Synopsis(*option));
    }
    // Arguments are answered in order: "--help --bogus" shows the help, while "--bogus --help" is
    // refused if "--bogus" is not listed.
    if (option == &kHelp) {
      std::fputs(UsageText(program).c_str(), stdout);
      return pc::kExitOk;
    }
    if (option == &kVersion) {
      std::printf("%.*s %s\n", int(program.name.size()), program.name.data(), VORN_VERSION);
      return pc::kExitOk;
    }
    values[std::string(name)] = std::move(value);
  }
  return std::nullopt;
}

}  // namespace vorn::host
