/*
 * Turns events into single-line log entries and appends them to a file, holding in memory what the
 * file does not take. LogEvent trims first, then queues the new line behind the held ones and
 * writes from the front until one fails, so the file keeps event order. WithReason and ReasonAfter
 * are a pair that rely on the same separator.
 */
#include "log/EventLog.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "base/Time.hxx"
#include "store/RootKeys.hxx"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tessaril
{

namespace
{

// Between an event's text and why it failed.
constexpr std::string_view kReasonBar = " | ";

// The file's length in bytes; nothing when it is missing or cannot be asked.
std::optional<double> FileLength(const std::string& utf8_path)
{
    std::error_code error;
    // Going through u8string makes the path read as UTF-8 whatever the platform's narrow encoding;
    // the error_code overload reports failure without throwing.
    const auto length =
        std::filesystem::file_size(std::u8string(utf8_path.begin(), utf8_path.end()), error);
    if (error)
        return std::nullopt;
    return static_cast<double>(length);
}

} // namespace

std::string LogText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes above 0x7F are negative and would fail the 0x20 test,
        // turning UTF-8 text into hex escapes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += "\\x";
            // High nibble first: byte 0x1B gives 1 and 11, shown as \x1B.
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown;
}

std::string LogLine(const DateTime& when, std::string_view text, bool ok)
{
    std::string line = FormatDate(when.date);
    line += " | ";
    line += FormatTime(when.time);
    line += ok ? " | OK " : " | FAILED ";
    line += LogText(text);
    return line;
}

std::string WithReason(std::string_view text, std::string_view reason)
{
    std::string out(text);
    if (!reason.empty()) {
        out += kReasonBar;
        out += reason;
    }
    return out;
}

std::string ReasonAfter(std::string_view text, std::string_view known)
{
    // The bar must follow known directly: with known "Noon news", the text "Noon news 2 | x" gives
    // "".
    if (!text.starts_with(known) || !text.substr(known.size()).starts_with(kReasonBar))
        return {};
    return std::string(text.substr(known.size() + kReasonBar.size()));
}

EventLog::EventLog(Store& store, Clock& clock, std::function<std::string()> log_path,
                   std::function<void()> written)
    : store_(store), clock_(clock), log_path_(std::move(log_path)), written_(std::move(written))
{
}

void EventLog::LogEvent(std::string_view text, bool ok)
{
    if (text.empty())
        return;
    const std::string path = log_path_ ? log_path_() : std::string();

    // One line at most per event: a log far over a lowered limit shrinks a line at a time
    // instead of stalling the scheduler on one long rewrite.
    const double kilobytes = LeadingNumber(
        store_.ReadValue(Root::LocalMachine, keys::kTessaril, keys::root::kTrimlog, "0"));
    if (kilobytes != 0 && !path.empty()) {
        // A trimlog of "2" gives 2048 bytes, and a file of exactly 2048 is left alone. The new
        // line is not counted, so the file can end above the limit.
        const double limit = std::round(kilobytes * 1024);
        const std::optional<double> length = FileLength(path);
        if (length && *length > limit)
            DropFirstLine(path);
    }

    kept_.push_back(LogLine(clock_.Now(), text, ok));
    // The cap applies before writing: with 1000 lines already held, the oldest is lost even if the
    // file would take it now.
    if (kept_.size() > kKeptLines)
        kept_.pop_front();
    last_written_.clear();
    // An empty path leaves the line queued for a later call.
    while (!path.empty() && !kept_.empty() && AppendWholeLine(path, kept_.front())) {
        last_written_.push_back(std::move(kept_.front()));
        kept_.pop_front();
    }

    if (written_)
        written_();
}

} // namespace tessaril
