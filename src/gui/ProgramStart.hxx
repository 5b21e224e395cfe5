// The first steps of tessaril2, the same on every platform: its command line, read before
// anything else (so --help and --version work without a display), and the Qt application on
// the display, where a program without one says so in one line instead of failing obscurely.
#pragma once

#include "base/CommandLine.hxx"

#include <iosfwd>
#include <memory>
#include <optional>

class QApplication;

namespace tessaril::gui
{

extern const CommandLineText kProgramCommandLine;

// Nothing to go on with the start; else the exit status the command line asks for. The
// options Qt itself offers every program (-platform NAME, -style NAME, -reverse, ...) are let
// through to Qt; anything else is refused.
std::optional<int> ReadCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

// The application on the display, named and with the program's icon; the last window closed
// does not end it (the program ends by its own quit and close). Without a display it writes
// one line that points to the headless program and ends the process with status 1. argc must
// outlive the application.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv);

} // namespace tessaril::gui
