/*
 * Turns the kinds of events and warnings into the fixed words that stand after the time in a plan
 * line. Both overloads are stateless switches returning views of string literals, so the result
 * stays valid for the whole run.
 */
#include "windows/RehearsalPlan.hxx"

namespace tessaril::rehearse
{

std::string_view KindWord(EventKind kind)
{
    switch (kind) {
    case EventKind::Start:
        return "start";
    case EventKind::Job:
        return "job";
    case EventKind::Cue:
        return "cue";
    case EventKind::Jingle:
        return "jingle";
    case EventKind::Hvr:
        return "hvr";
    case EventKind::PutOff:
        return "putoff";
    case EventKind::Spacing:
        return "spacing";
    case EventKind::Live:
        return "live";
    case EventKind::Silence:
        return "silence";
    case EventKind::Relaunch:
        return "relaunch";
    case EventKind::Stopped:
        return "stopped";
    case EventKind::Shutdown:
        return "shutdown";
    }
    // Reached only by a value outside the enumeration. The switch has no default label, which lets
    // a compiler warn when a new kind has no word yet.
    return "event";
}

std::string_view KindWord(WarningKind kind)
{
    switch (kind) {
    case WarningKind::Missed:
        return "missed";
    case WarningKind::Past:
        return "past";
    case WarningKind::Missing:
        return "missing";
    case WarningKind::RunsOut:
        return "runs-out";
    case WarningKind::SameSecond:
        return "same-second";
    case WarningKind::Length:
        return "length";
    case WarningKind::Box:
        return "box";
    case WarningKind::Failed:
        return "failed";
    }
    return "warning";
}

} // namespace tessaril::rehearse
