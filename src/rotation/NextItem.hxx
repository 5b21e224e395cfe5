// Which item of each rotation list goes on air next, and when. The choice is recorded in the
// list's next-item field (nextjng / nextsong) and in its stored lastone; the due time in the Jobs
// window's lbljngcnt / lblhvrcnt as "HH:mm:ss", which the scheduler tick counts down to. Nothing
// here fails: missing or odd stored values read through their fallbacks or as 0.
// User-interface thread only.
#pragma once

#include "platform/Clock.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <cstdint>
#include <random>

namespace tessaril
{

// Whole numbers from 1 to n with equal chances. Virtual so that a test can script the draws.
class RandomNumbers
{
public:
    explicit RandomNumbers(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
    virtual ~RandomNumbers() = default;

    // 1 .. n; 1 when n is 1 or less.
    virtual std::int32_t Draw(std::int32_t n);

private:
    std::mt19937 engine_;
};

class NextItem
{
public:
    NextItem(Store& store, Clock& clock, MainWindows& windows, RandomNumbers& random);

    // 1 .. n with equal chances; 1 when n is 1 or less. Lists longer than 32767 items draw
    // from the first 32767, the most a 16-bit item number can name.
    std::int16_t RandomItemNumber(std::int32_t n);

    // In number order after lastone (wrapping to 1), or, with the window's Shuffle box ticked,
    // at random but never the item chosen last when the list has two or more lines.
    void ChooseNextJingle();
    void ChooseNextSong();

    // Shows the list's interval and restarts its countdown from now, with the floors (180 s
    // jingles, 600 s HVR) and the tie rule (+1 s jingles, +10 s HVR) applied in memory only.
    void ApplyJingleInterval();
    void ApplySongInterval();

    // Both at once, once at startup: no floors, HVR + 10 s on a tie, and a stored interval
    // above 32766 s rewritten as "180" (jingles) or "3600" (HVR).
    void ApplyStartIntervals();

    // The time of day that many seconds from now, as "HH:mm:ss".
    std::string DueTime(double interval_seconds);

private:
    void ChooseNext(RotationKind kind);
    double ReadInterval(RotationKind kind);
    void ShowInterval(RotationKind kind, double seconds);

    Store& store_;
    Clock& clock_;
    MainWindows& windows_;
    RandomNumbers& random_;
};

} // namespace tessaril
