// The event log writer: one line per event appended to the log file, kept under the trimlog
// size (kilobytes, "0" never trims) by dropping its first line, one per event. Whether an event
// is logged at all (logevents, logsongs) is the caller's decision. Nothing here reports a
// failure to the caller, and a failed trim still appends.
//
// Every line in the file is one whole event: control characters of an event's text (a title,
// a path, a name, a player's reply) are written as visible escapes, so no text can end a line
// or make one up; and a line that cannot be written whole (a full disk) leaves nothing of it in
// the file and is kept, in order, to be written before the next event's line. Only the newest
// kKeptLines lines are kept that way.
// User-interface thread only; the file is opened and closed within each call.
#pragma once

#include "platform/Clock.hxx"
#include "store/Store.hxx"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

// The text as it stands in a log line: CR, LF and tab as the two characters \r, \n and \t,
// every other control character (below 0x20, and DEL) as \x and two upper-case hex digits;
// everything else, bytes above 0x7F and backslashes included, unchanged (a Windows path stays
// as the user knows it).
std::string LogText(std::string_view text);

// "05 March 2010 | 14:03:00 | OK Jingle 4", or " | FAILED " in place of " | OK ", with the
// text as LogText gives it.
std::string LogLine(const DateTime& when, std::string_view text, bool ok);

// An event's text with why it failed after it: "Noon news | No such song: /music/news.mp3".
// The text the event is known by stays at the front; "" adds nothing.
std::string WithReason(std::string_view text, std::string_view reason);
// The reason WithReason put after known in text; "" when text is not known with a reason.
std::string ReasonAfter(std::string_view text, std::string_view known);

class EventLog
{
public:
    // log_path gives the log file's full path (the player's folder and "tessaril.log");
    // written is called at the end of every call with a text, also when the line could not be
    // written yet (it enables the "View log" items, and the viewer copes with a missing log).
    EventLog(Store& store, Clock& clock, std::function<std::string()> log_path,
             std::function<void()> written = {});

    // The most lines kept in memory while the file cannot take them; beyond it the oldest go.
    static constexpr std::size_t kKeptLines = 1000;

    // Appends one line stamped with the current date and time, after the lines kept from
    // earlier calls. An empty text writes nothing and does not call written.
    void LogEvent(std::string_view text, bool ok);

    // The lines the latest LogEvent wrote to the file, oldest first (kept ones before its own);
    // empty when it could write none.
    const std::vector<std::string>& LastWritten() const { return last_written_; }

private:
    Store& store_;
    Clock& clock_;
    std::function<std::string()> log_path_;
    std::function<void()> written_;
    std::deque<std::string> kept_;
    std::vector<std::string> last_written_;
};

} // namespace tessaril
