#include "engine/Monitor.hxx"

#include "base/Text.hxx"
#include "engine/Notices.hxx"

#include <cctype>
#include <cmath>

namespace tessaril
{

namespace
{

constexpr double kSilenceMinSeconds = 5;
// 600 is accepted by the configuration window but has never armed the detector.
constexpr double kSilenceLimitSeconds = 600;

// The time of day a number of seconds reads as once written "h:m:s": the hours from the
// unrounded seconds, minutes and seconds from the rounded ones (half to even). Nothing when
// that is no time of day.
std::optional<TimeOfDay> SecondsAsTimeOfDay(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double h = std::floor(x / 3600);
    const double n = std::nearbyint(x);
    const double m = std::trunc(std::fmod(n, 3600) / 60);
    const double s = std::fmod(n, 60);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    return TimeOfDay::Hms(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
}

std::string LastFive(TimeOfDay t)
{
    return FormatTime(t).substr(3);
}

} // namespace

TitleParts ParseTitleParts(std::string_view window_title)
{
    std::string text = FirstChars(window_title, kTitleMaxChars);
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.erase(nul);

    TitleParts parts;
    const std::size_t period = text.find('.');
    if (period == std::string::npos)
        return parts;
    std::string rest = Trim(std::string_view(text).substr(period + 1));

    const std::size_t dash = rest.find("- ");
    if (dash == std::string::npos)
        return parts;
    parts.artist = Trim(std::string_view(rest).substr(0, dash));
    rest = Trim(std::string_view(rest).substr(dash + 1));

    const std::size_t sep = rest.find(" - ");
    if (sep == std::string::npos)
        return parts;
    parts.title = Trim(std::string_view(rest).substr(0, sep));
    return parts;
}

TitleParts ShortenTitleParts(const TitleParts& parts)
{
    TitleParts shown;
    shown.title = CharCount(parts.title) <= 55 ? parts.title : FirstChars(parts.title, 50) + "...";
    // An artist of 41 to 50 characters is kept whole and still gets the dots.
    shown.artist =
        CharCount(parts.artist) <= 40 ? parts.artist : FirstChars(parts.artist, 50) + "...";
    if (CharCount(shown.artist) + 3 + CharCount(shown.title) > 86)
        shown.title = FirstChars(parts.title, 20) + "...";
    return shown;
}

std::optional<std::string> MinutesSeconds(double seconds)
{
    const std::optional<TimeOfDay> t = SecondsAsTimeOfDay(seconds);
    if (!t)
        return std::nullopt;
    return LastFive(*t);
}

std::optional<std::string> RemainingMinutesSeconds(double length, double played)
{
    const std::optional<TimeOfDay> l = SecondsAsTimeOfDay(length);
    const std::optional<TimeOfDay> p = SecondsAsTimeOfDay(played);
    if (!l || !p)
        return std::nullopt;
    return LastFive(TimeOfDay{TimeDistance(*l, *p)});
}

std::string DateLine(const Date& date)
{
    std::string line = FormatLongDate(date);
    if (!line.empty())
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    return line;
}

Monitor::Monitor(Clock& clock, Player& player, MainWindows& windows, LiveFeed& live_feed,
                 EventLog& log, Watchdogs& watchdogs)
    : clock_(clock), player_(player), windows_(windows), live_feed_(live_feed), log_(log),
      watchdogs_(watchdogs)
{
}

Monitor::LineKind Monitor::KindOf(std::string_view line) const
{
    if (line == DisconnectedLine(player_.Names()))
        return LineKind::Gone;
    if (line == PlayerErrorLine(player_.Names()))
        return LineKind::Failed;
    if (line == StoppedLine(player_.Names()))
        return LineKind::Stopped;
    return LineKind::OnAir;
}

void Monitor::ShowNowPlaying(std::string_view text)
{
    if (!events_ || !events_->Heard()) {
        windows_.SetOnAll(&MainWindowState::lblplay, text);
        return;
    }
    const LineKind was = KindOf(windows_.jobs.lblplay.Text());
    windows_.SetOnAll(&MainWindowState::lblplay, text);
    const LineKind is = KindOf(text);
    if (is == was)
        return;
    if (was == LineKind::Gone)
        Tell(ProgramEvent::What::PlayerBack);
    switch (is) {
    case LineKind::Gone:
        Tell(ProgramEvent::What::PlayerGone);
        break;
    case LineKind::Failed:
        Tell(ProgramEvent::What::PlayerFailed);
        break;
    case LineKind::Stopped:
        Tell(ProgramEvent::What::PlayerStopped);
        break;
    case LineKind::OnAir:
        Tell(ProgramEvent::What::PlayerPlaying);
        break;
    }
}

void Monitor::ShowPosition(std::string_view text)
{
    windows_.SetOnAll(&MainWindowState::lblpos, text);
}

void Monitor::ClockAndDate()
{
    const DateTime now = clock_.Now();
    windows_.SetOnAll(&MainWindowState::lbltime, FormatTime(now.time));
    const std::string date = DateLine(now.date);
    // The calendar is frozen while the computer counts down to its shutdown.
    if (!watchdogs_.ShutdownCountdownRunning() && windows_.jobs.lbldate.Text() != date)
        RequestReload(windows_);
    windows_.SetOnAll(&MainWindowState::lbldate, date);
}

void Monitor::ShowPlayLine(std::string_view prefix, const TitleParts& shown,
                           const std::optional<std::string>& length)
{
    // A length that is no time (a stream's -1) leaves the line as it was.
    if (!length)
        return;
    const std::string artist = Trim(shown.artist);
    const std::string title = Trim(shown.title);
    const bool both = !artist.empty() && !title.empty();
    ShowNowPlaying(std::string(prefix) + artist + (both ? " - " : " ") + title + " [" + *length +
                   "]");
}

void Monitor::NowPlayingMonitor()
{
    const std::optional<std::string> window_title = player_.PlayerWindowTitle();
    const TitleParts shown =
        ShortenTitleParts(window_title ? ParseTitleParts(*window_title) : TitleParts{});
    const double played = static_cast<double>(player_.PositionMs()) / 1000;
    const long length = player_.LengthSeconds();
    const std::optional<std::string> length_text = MinutesSeconds(static_cast<double>(length));
    const std::optional<std::string> played_text = MinutesSeconds(played);
    const std::optional<std::string> remaining_text =
        RemainingMinutesSeconds(static_cast<double>(length), played);
    auto show_position = [&] {
        if (played_text && remaining_text)
            ShowPosition("Played : " + *played_text + "  Remaining : " + *remaining_text);
    };

    if (!player_.PlayerRunning()) {
        ShowNowPlaying(DisconnectedLine(player_.Names()));
        ShowPosition("");
        if (live_feed_.IsLiveFeedOn())
            live_feed_.EndLiveFeed();
        if (Lower(windows_.jobs.autostart.Text()) == "yes" &&
            !watchdogs_.timerstartwinamp().Active())
            watchdogs_.ArmAutoStart();
        return;
    }

    // One answer for the whole pass, so the branches below agree on what the player does.
    const int state = player_.PlayState();
    if (state == 3) {
        ShowPlayLine("Paused : ", shown, length_text);
        show_position();
        return;
    }
    if (state == 2) {
        ShowNowPlaying(PlayerErrorLine(player_.Names()));
        ShowPosition("");
        if (live_feed_.IsLiveFeedOn())
            live_feed_.EndLiveFeed();
        return;
    }
    if (state == 0) {
        ShowNowPlaying(StoppedLine(player_.Names()));
        ShowPosition("");
        if (live_feed_.IsLiveFeedOn())
            live_feed_.EndLiveFeed();
        const double silence = LeadingNumber(windows_.jobs.silencedet.Text());
        if (silence >= kSilenceMinSeconds && silence < kSilenceLimitSeconds &&
            !watchdogs_.timersilen().Active())
            watchdogs_.ArmSilenceDetector(static_cast<std::int16_t>(std::nearbyint(silence)));
        return;
    }

    ShowPlayLine("Playing : ", shown, length_text);
    show_position();
    // A file of known length is on air, so the live stream has ended.
    if (length != -1 && live_feed_.IsLiveFeedOn())
        live_feed_.EndLiveFeed();
    if (state == 1 && live_feed_.IsLiveFeedOn()) {
        ShowNowPlaying(kLiveFeedLine);
        ShowPosition("");
        return;
    }
    if (length == -1 && state == 1) {
        ShowNowPlaying(kUnknownLengthLine);
        ShowPosition("");
    }
    LogSongIfNew();
}

void Monitor::Tell(ProgramEvent::What what, std::string_view text)
{
    tessaril::Tell(events_, [&] {
        ProgramEvent event;
        event.what = what;
        event.text = text;
        return event;
    });
}

void Monitor::LogSongIfNew()
{
    // A song is logged when its playing line first appears: not when play resumes after a
    // pause, and not for a stream that has no length to tell songs apart.
    const JobsWindowState& jobs = windows_.jobs;
    const std::string line = jobs.lblplay.Text();
    const std::string before = jobs.curttl.Text();
    if (before == line || Lower(FirstChars(before, 6)) == "paused" || line == kUnknownLengthLine)
        return;
    Tell(ProgramEvent::What::SongChanged, line);
    if (jobs.logsongs == "yes")
        log_.LogEvent(line, true);
}

} // namespace tessaril
