// The first steps of tessaril2, the same on every platform: its command line, read before
// anything else (so --help and --version work without a display), and the Qt application on
// the display, where a program without one says so in one line instead of failing obscurely.
#pragma once

#include "base/CommandLine.hxx"

#include <QMessageBox>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

class QApplication;
class QString;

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

// A message box of the program's own, before any of its windows exists: plain text, OK.
void ProgramBox(QMessageBox::Icon icon, const QString& text);

// A start that found its store held by another program asks that one, at its meeting point,
// to bring its window forward, and ends. Where it cannot be asked (a program without windows,
// or one that does not answer within a few seconds), a box says that Tessaril is already
// running. store names the store in the line on standard error. The exit status: 0 when the
// window came forward, 1 otherwise.
int EndSecondStart(const QString& meeting_point, const std::string& store);

} // namespace tessaril::gui
