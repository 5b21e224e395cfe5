// What every program of Tessaril does with its command line, as command-line programs do:
// --help (or -h) prints the usage and a few lines of help and exits 0, --version (or -V) prints
// the program's name and version and exits 0, and an argument the program does not take is
// refused with one line saying which, the usage, and exit 2.
#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace tessaril
{

// The version of every program of this release: the windows show it, the package carries it.
inline constexpr std::string_view kVersion = "2.1.0";

// The exit status of a command line that was refused.
inline constexpr int kExitBadUsage = 2;

struct CommandLineText {
    std::string_view program; // "tessaril"
    std::string_view usage;   // "usage: tessaril [--help | --version]\n"
    std::string_view help;    // printed after the usage by --help; may be empty
};

// For an argument that is --help or --version (or -h, -V): prints what it asks for on out and
// gives the exit status (0). Nothing for any other argument.
std::optional<int> StandardOption(std::string_view argument, const CommandLineText& text,
                                  std::ostream& out);

// Refuses an argument: "program: unknown option --x" (or "unexpected argument x" for one that
// is no option), then the usage, on err. Returns kExitBadUsage.
int RefuseArgument(std::string_view argument, const CommandLineText& text, std::ostream& err);

} // namespace tessaril
