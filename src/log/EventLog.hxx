// The event log writer: one line per event appended to the log file, kept under the trimlog
// size (kilobytes, "0" never trims) by dropping its first line, one per event. Whether an event
// is logged at all (logevents, logsongs) is the caller's decision. Nothing here reports a
// failure: a line that cannot be written is lost, a failed trim still appends.
// User-interface thread only; the file is opened and closed within each call.
#pragma once

#include "platform/Clock.hxx"
#include "store/Store.hxx"

#include <functional>
#include <string>
#include <string_view>

namespace tessaril
{

// "05 March 2010 | 14:03:00 | OK Jingle 4", or " | FAILED " in place of " | OK ".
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
    // written is called at the end of every call with a text, also when the line was lost to a
    // failed write (it enables the "View log" items, and the viewer copes with a missing log).
    EventLog(Store& store, Clock& clock, std::function<std::string()> log_path,
             std::function<void()> written = {});

    // Appends one line stamped with the current date and time. An empty text writes nothing
    // and does not call written.
    void LogEvent(std::string_view text, bool ok);

private:
    Store& store_;
    Clock& clock_;
    std::function<std::string()> log_path_;
    std::function<void()> written_;
};

} // namespace tessaril
