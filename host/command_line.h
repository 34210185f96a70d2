// A program's command line: its options, the usage text made from them, and the standard
// answers to --help, --version and a line that does not parse.
//
// Options are long ones: `--name` for a flag, `--name VALUE` or `--name=VALUE` for one that
// takes a value; an option may also have a short name, `-j VALUE` or `-jVALUE`. A program
// takes no other arguments unless it has operands. --help and --version are understood by
// every program without being listed.
//   --help       the usage on stdout, status 0
//   --version    "<program> <version>" on stdout, status 0
//   anything that does not parse: "<program>: <what is wrong>" and the usage on stderr,
//   status 2 (kExitUsage)
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::host {

struct CommandOption {
  std::string_view name;   // with its dashes: "--drive-c"
  std::string_view value;  // the value's name in the usage ("DIR"); empty for a flag
  std::string_view help;   // what it does; lines after the first are indented under it
  std::string_view short_name = {};  // "-j", or empty for none
};

struct ProgramDescription {
  std::string_view name;     // "vorn"
  std::string_view summary;  // a few lines on what the program does, for the usage
  std::span<const CommandOption> options;
  std::string_view operands = {};  // the arguments after the options ("INPUT OUTPUT.png")
  // The usage lines after the program's name, one per form of the command line, for a
  // program whose forms take different options; empty: one line of every option and then
  // the operands.
  std::span<const std::string_view> forms = {};
  // What follows the table of options (the exit statuses, examples), or empty.
  std::string_view epilogue = {};
  // When set, a command line that does not parse is answered with this one usage line
  // ("usage: NAME BRIEF") and a pointer to --help instead of the whole usage text.
  std::string_view brief_usage = {};
};

// The options given, by name: a flag's value is empty.
using CommandValues = std::map<std::string, std::string, std::less<>>;

// The usage text: the usage lines ("usage: NAME ..." and "   or: NAME ..."), the summary,
// the table of options and the epilogue.
std::string UsageText(const ProgramDescription& program);

// Reads argv[1..]. Returns the status to end with at once (after --help, --version or a line
// that does not parse, each answered as above), or nothing when the program is to run with
// `values`. A program that takes operands gives `operands`: every argument that is not an
// option goes there, in order, and the program checks their number.
std::optional<int> ReadCommandLine(int argc, const char* const* argv,
                                   const ProgramDescription& program, CommandValues& values,
                                   std::vector<std::string>* operands = nullptr);

// For a value the program refuses after parsing (a folder that does not exist):
// "<program>: <message>" and the usage on stderr (or the brief usage and "Try '<program>
// --help' for more."); returns kExitUsage.
int RefuseCommandLine(const ProgramDescription& program, std::string_view message);

}  // namespace vorn::host
