// The last two sections of every scheduler pass: the clock and date lines with the date watch,
// and the now-playing monitor with song logging.
//
// The monitor's now-playing line (the Jobs window's lblplay) is the program's only record of
// what the player is doing: the cue waits and the watchdogs compare it with the fixed texts
// below, with the player's lines of PlayerNames.hxx and with earlier copies, so those texts must
// stay exactly as they are. The monitor keeps no state of its own between passes; it also leaves live-feed
// mode once the stream is no longer on air, and arms the silence and auto-start watchdogs.
//
// A step that cannot do its work (a title that cannot be read, a time that does not convert)
// is skipped and the lines it would have written keep their previous text. User-interface
// thread only, inside the scheduler pass.
#pragma once

#include "base/Time.hxx"
#include "engine/Watchdogs.hxx"
#include "events/ProgramEvents.hxx"
#include "jobs/LiveFeed.hxx"
#include "log/EventLog.hxx"
#include "platform/Clock.hxx"
#include "player/Player.hxx"
#include "windowstate/MainWindows.hxx"

#include <optional>
#include <string>
#include <string_view>

namespace tessaril
{

inline constexpr std::string_view kLiveFeedLine = "Playing : Tessaril Loaded Live Feed";
inline constexpr std::string_view kUnknownLengthLine =
    "Playing : Unknown File / User Loaded Live Feed Or Internet Radio";

// The most of the player's window title that is read.
inline constexpr std::size_t kTitleMaxChars = 255;

// Artist and title cut from the player's window title ("12. Artist - Song - Winamp"), both ""
// when not found.
struct TitleParts {
    std::string artist;
    std::string title;
    bool operator==(const TitleParts&) const = default;
};
TitleParts ParseTitleParts(std::string_view window_title);

// The two parts as shown: a title over 55 characters cut to 50 and "...", an artist over 40
// cut to 50 and "..."; when the two with " - " between them still pass 86 characters, the
// title is cut to 20 and "...".
TitleParts ShortenTitleParts(const TitleParts& parts);

// Seconds (with fraction) as "mm:ss" the way the lines show them: hours are dropped. Nothing
// for a time that is not one of a day (negative, or a day or more).
std::optional<std::string> MinutesSeconds(double seconds);
// The distance between two such times, regardless of sign, as "mm:ss".
std::optional<std::string> RemainingMinutesSeconds(double length, double played);

// "Friday, 05 March 2010", first letter upper case.
std::string DateLine(const Date& date);

class Monitor
{
public:
    Monitor(Clock& clock, Player& player, MainWindows& windows, LiveFeed& live_feed, EventLog& log,
            Watchdogs& watchdogs);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The clock and date lines of the three windows; a date line that differs from the Jobs
    // window's (a new day, or the first pass) asks for the job calendar to be rebuilt, except
    // during the shutdown countdown.
    void ClockAndDate();

    // The now-playing and position lines from the player, the live-feed end, the watchdog
    // arming and song logging. Each of its branches ends the pass.
    void NowPlayingMonitor();

    // lblplay / lblpos of the Jobs, Jingles and Heavy Rotation windows, in that order.
    void ShowNowPlaying(std::string_view text);
    void ShowPosition(std::string_view text);

    // Where the player going, coming back, failing, standing stopped, playing again and a new
    // song on air are told: the first five as the now-playing line changes between them.
    void SetEvents(const ProgramEvents* events) { events_ = events; }

private:
    // "Playing : " / "Paused : " and the parts, then the length in brackets.
    void ShowPlayLine(std::string_view prefix, const TitleParts& shown,
                      const std::optional<std::string>& length);
    void LogSongIfNew();
    void Tell(ProgramEvent::What what, std::string_view text = {});
    // What the now-playing line says of the player.
    enum class LineKind { Gone, Failed, Stopped, OnAir };
    LineKind KindOf(std::string_view line) const;

    Clock& clock_;
    Player& player_;
    MainWindows& windows_;
    LiveFeed& live_feed_;
    EventLog& log_;
    Watchdogs& watchdogs_;
    const ProgramEvents* events_ = nullptr;
};

} // namespace tessaril
