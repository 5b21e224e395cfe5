// Reading scenario files: one command a line, words separated by blanks, a word with blanks in
// double quotes (with \" and \\ inside; any other backslash stands for itself), blank lines and
// "#" lines skipped.
//
// How texts are written, in scenarios and in the transcript alike:
// - A line break inside a text (a message box's, a control's) is written \n, both where a
//   scenario expects it (expect box Title "first\nsecond") and where the transcript prints it.
// - A message box is printed as
//       box "TITLE" "TEXT" ICON BUTTONS -> ANSWER
//   ICON is one of information, question, exclamation, critical, none; BUTTONS is OK or YesNo;
//   ANSWER is OK, Yes or No, followed by " (unanswered)" when no `answer` was queued (the box
//   then got OK, or No when it asked Yes or No).
// - A file dialog is printed as dialog "TITLE" -> "PATH"; without a queued `choose` it is
//   cancelled and PATH is "". A dialog that took several files prints each of them.
// - Opening a file in the system's text editor prints editor PATH, followed by " (failed)"
//   after `editor none`; the notification menu popped up prints popup tray, and a window
//   minimized to the task bar minimize WINDOW.
// - Starting the player's program prints launch PROGRAM; every commanding player operation
//   prints player OPERATION [ARGUMENT] (player AddFile music/a.mp3, player StartPlay);
//   queries print nothing.
// - Paths inside the run's folder are printed relative to it.
// - The TEXT of a check box or option button is its caption; its state is checked/unchecked.
// - A click on a disabled or hidden control does nothing, as on the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril::sim
{

struct ScenarioLine {
    int number = 0; // from 1
    std::vector<std::string> words;
};

struct ScenarioError {
    int line = 0;
    std::string why;
};

// The words of one line; an error text for an unterminated quote or a bad escape.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string& error);

// Every command line of a scenario, or the first line that cannot be read. Only the words are
// checked here; Check() below checks each command's form.
struct ParsedScenario {
    std::vector<ScenarioLine> lines;
    std::optional<ScenarioError> error;
};
ParsedScenario ParseScenario(std::string_view text);

// "" when the command's words have a form the runner knows, else why not.
std::string Check(const std::vector<std::string>& words);

// "5", "0.25", "90", "01:00:00", "2:30" as milliseconds; nothing for anything else.
std::optional<double> ParseDuration(std::string_view text);

// A text quoted as a scenario writes it: in double quotes, with \" and \\, and a line break
// as \n.
std::string Quote(std::string_view text);

} // namespace tessaril::sim
