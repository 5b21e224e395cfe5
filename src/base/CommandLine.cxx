/*
 * Turns one argument into printed text and an exit status; nothing here ends the program, so the
 * caller must return the status itself.
 */
#include "base/CommandLine.hxx"

#include <ostream>

namespace tessaril
{

#ifdef TESSARIL_PROJECT_VERSION
// Checked only when the build defines the macro; a mismatch then stops compilation.
static_assert(kVersion == TESSARIL_PROJECT_VERSION,
              "the programs' version and the project's (CMakeLists.txt) must agree");
#endif

std::optional<int> StandardOption(std::string_view argument, const CommandLineText& text,
                                  std::ostream& out)
{
    if (argument == "--help" || argument == "-h") {
        out << text.usage << text.help;
        out.flush();
        return 0;
    }
    if (argument == "--version" || argument == "-V") {
        out << text.program << ' ' << kVersion << '\n';
        out.flush();
        return 0;
    }
    return std::nullopt;
}

int RefuseArgument(std::string_view argument, const CommandLineText& text, std::ostream& err)
{
    // The size test comes first because front() on an empty view is undefined; a lone "-" counts
    // as an unexpected argument.
    const bool option = argument.size() > 1 && argument.front() == '-';
    err << text.program << (option ? ": unknown option " : ": unexpected argument ") << argument
        << '\n'
        << text.usage;
    err.flush();
    return kExitBadUsage;
}

} // namespace tessaril
