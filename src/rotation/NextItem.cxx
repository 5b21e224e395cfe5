#include "rotation/NextItem.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tessaril
{

namespace
{

constexpr double kJingleFloor = 180;
constexpr double kSongFloor = 600;
// Above this a stored interval found at startup is taken for garbage and replaced.
constexpr double kStartLimit = 32766;

// Whole seconds of an interval, kept within a day either way: only the time of day of the due
// time matters, and a huge stored number must not overflow the count.
long long WholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<long long>(std::fmod(std::round(seconds), kSecondsPerDay));
}

// Whole minutes for the interval line, within what a long long holds.
long long WholeMinutes(double seconds)
{
    constexpr double kLimit = 1e15;
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<long long>(std::trunc(std::clamp(seconds, -kLimit, kLimit) / 60));
}

// Both intervals as they are compared when one is applied: never shorter than its floor.
void RaiseToFloors(double& jingles, double& songs)
{
    if (jingles < kJingleFloor)
        jingles = kJingleFloor;
    if (songs < kSongFloor)
        songs = kSongFloor;
}

} // namespace

std::int32_t RandomNumbers::Draw(std::int32_t n)
{
    if (n <= 1)
        return 1;
    return std::uniform_int_distribution<std::int32_t>(1, n)(engine_);
}

NextItem::NextItem(Store& store, Clock& clock, MainWindows& windows, RandomNumbers& random)
    : store_(store), clock_(clock), windows_(windows), random_(random)
{
}

std::int16_t NextItem::RandomItemNumber(std::int32_t n)
{
    if (n <= 1)
        return 1;
    if (n > std::numeric_limits<std::int16_t>::max())
        n = std::numeric_limits<std::int16_t>::max();
    const std::int32_t drawn = random_.Draw(n);
    // A scripted or faulty source must still give an item of the list.
    if (drawn < 1 || drawn > n)
        return 1;
    return static_cast<std::int16_t>(drawn);
}

void NextItem::ChooseNextJingle()
{
    ChooseNext(RotationKind::Jingles);
}

void NextItem::ChooseNextSong()
{
    ChooseNext(RotationKind::Songs);
}

void NextItem::ChooseNext(RotationKind kind)
{
    const RotationList& list = ListOf(kind);
    RotationWindowState& window = windows_.Rotation(kind);
    const int lines = window.List1.Count();

    long long next = 1;
    if (!window.Check1.Checked()) {
        const long long last = LeadingInteger(
            store_.ReadValue(Root::LocalMachine, list.key, keys::rotation::kLastone, "1"));
        next = lines > last ? last + 1 : 1;
        window.next_field.SetText(std::to_string(next));
        store_.WriteValue(Root::LocalMachine, list.key, keys::rotation::kLastone,
                          std::to_string(next));
    } else {
        const long long previous = LeadingInteger(window.next_field.Text());
        do {
            next = RandomItemNumber(lines);
        } while (lines > 1 && next == previous);
        store_.WriteValue(Root::LocalMachine, list.key, keys::rotation::kLastone,
                          std::to_string(next));
        window.next_field.SetText(std::to_string(next));
    }
}

double NextItem::ReadInterval(RotationKind kind)
{
    const RotationList& list = ListOf(kind);
    return LeadingNumber(store_.ReadValue(Root::LocalMachine, list.key, keys::rotation::kInterval,
                                          list.interval_fallback));
}

std::string NextItem::DueTime(double interval_seconds)
{
    // Intervals longer than a 16-bit count of seconds (a job may set up to 600 minutes) use
    // their full length rather than failing.
    return FormatTime(AddSeconds(clock_.Now().time, WholeSeconds(interval_seconds)));
}

void NextItem::ShowInterval(RotationKind kind, double seconds)
{
    const long long minutes = WholeMinutes(seconds);
    if (kind == RotationKind::Jingles) {
        windows_.jingles.interval_line.SetText("Playing a jingle every " + std::to_string(minutes) +
                                               " minutes.");
        windows_.jobs.lbljngcnt.SetText(DueTime(seconds));
    } else {
        windows_.hvr.interval_line.SetText("Playing a HVR song every " + std::to_string(minutes) +
                                           " minutes.");
        windows_.jobs.lblhvrcnt.SetText(DueTime(seconds));
    }
}

void NextItem::ApplyJingleInterval()
{
    double j = ReadInterval(RotationKind::Jingles);
    double h = ReadInterval(RotationKind::Songs);
    RaiseToFloors(j, h);
    if (j == h)
        j += 1;
    ShowInterval(RotationKind::Jingles, j);
}

void NextItem::ApplySongInterval()
{
    double j = ReadInterval(RotationKind::Jingles);
    double h = ReadInterval(RotationKind::Songs);
    RaiseToFloors(j, h);
    if (j == h)
        h += 10;
    ShowInterval(RotationKind::Songs, h);
}

void NextItem::ApplyStartIntervals()
{
    double j = ReadInterval(RotationKind::Jingles);
    double h = ReadInterval(RotationKind::Songs);
    if (j > kStartLimit) {
        store_.WriteValue(Root::LocalMachine, kJingleList.key, keys::rotation::kInterval, "180");
        j = 180;
    }
    if (h > kStartLimit) {
        store_.WriteValue(Root::LocalMachine, kSongList.key, keys::rotation::kInterval, "3600");
        h = 3600;
    }
    if (j == h)
        h += 10;
    ShowInterval(RotationKind::Jingles, j);
    ShowInterval(RotationKind::Songs, h);
}

} // namespace tessaril
