/*
 * Checks and repairs the mpd.conf in the player's folder, in separate steps that share no state.
 * Each one derives the path from the settings and reads the file afresh, so an edit made between
 * two calls is seen. A file that cannot be read makes each step do nothing.
 */
#include "player/mpd/MpdCorrection.hxx"

#include "base/TextFile.hxx"
#include "player/mpd/MpdConfig.hxx"

#include <chrono>
#include <csignal>
#include <thread>

namespace tessaril
{

bool MpdSettingsNeedCorrecting(const MpdSettings& settings)
{
    const std::string path = MpdConfigPath(settings);
    const auto text = ReadFileText(path);
    return text && MpdConfigNeedsCorrecting(settings, *text, path);
}

void StopMpdForCorrecting(const MpdSettings& settings, const std::function<void()>& letting_go)
{
    const std::string path = MpdConfigPath(settings);
    const auto text = ReadFileText(path);
    const long pid = text ? MpdProcessRunningOn(path, *text) : 0;
    if (pid <= 0)
        return;
    letting_go();
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return;
    // Until it has gone: a new MPD started on the file while the old one still holds its
    // socket and database would not come up.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeout_seconds);
    // The text read before the signal is used again, so the same pid file is followed throughout.
    // An MPD that has ended has no command line left to match, which gives 0 and ends the loop.
    while (MpdProcessRunningOn(path, *text) == pid && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CorrectMpdSettings(const MpdSettings& settings)
{
    const std::string path = MpdConfigPath(settings);
    const auto text = ReadFileText(path);
    if (!text)
        return;
    if (const auto corrected = CorrectedMpdConfig(settings, *text, path))
        WriteMpdConfig(path, *corrected);
}

} // namespace tessaril
