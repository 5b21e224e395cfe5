/*
 * Reads, writes and deletes jobs in the store as whole records, and decides from a job's date text
 * whether it runs on a given day. One table pairs each value name with its record member, and
 * reading and writing both loop over it. Deletion builds on both: inside one transaction it copies
 * each later job down a place, then drops the last key and lowers the count. The schedule
 * functions at the end work on text and dates only and never touch the store.
 */
#include "store/JobTable.hxx"

#include "base/Text.hxx"
#include "store/JobKeys.hxx"

#include <utility>
#include <vector>

namespace tessaril
{

namespace k = keys::job;

// ReadJobRecord() matches names, fallbacks and results by position in this table. An entry missing
// from the 21 would still compile, but leave a null member pointer for the loops to follow.
const std::array<JobValue, 21> kJobValues{{
    {k::kJobname, &JobRecord::jobname},   {k::kJobdate, &JobRecord::jobdate},
    {k::kJobtime, &JobRecord::jobtime},   {k::kWashuffle, &JobRecord::washuffle},
    {k::kWarepeat, &JobRecord::warepeat}, {k::kWaclear, &JobRecord::waclear},
    {k::kJingles, &JobRecord::jingles},   {k::kHvr, &JobRecord::hvr},
    {k::kCuejng, &JobRecord::cuejng},     {k::kCuehvr, &JobRecord::cuehvr},
    {k::kShufjng, &JobRecord::shufjng},   {k::kShufhvr, &JobRecord::shufhvr},
    {k::kLive, &JobRecord::live},         {k::kCuejob, &JobRecord::cuejob},
    {k::kShutdown, &JobRecord::shutdown}, {k::kJingleint, &JobRecord::jingleint},
    {k::kHvrint, &JobRecord::hvrint},     {k::kWafile, &JobRecord::wafile},
    {k::kWalist, &JobRecord::walist},     {k::kJnglist, &JobRecord::jnglist},
    {k::kHvrlist, &JobRecord::hvrlist},
}};

// The initialisers must stay in the members' declaration order, and a member left out would
// silently become an empty text.
JobRecord JobRecord::Fallbacks(long long n, const DateTime& now)
{
    std::string name = "Job ";
    name += std::to_string(n);
    // Built in one go rather than assigned member by member: GCC 12 warns falsely (-Wrestrict)
    // about assigning short literals to the members once it inlines them.
    return JobRecord{
        .jobname = std::move(name),
        .jobdate = FormatDate(now.date),
        .jobtime = FormatTime(now.time),
        .washuffle = "on",
        .warepeat = "on",
        .waclear = "on",
        .jingles = "on",
        .hvr = "on",
        .cuejng = "on",
        .cuehvr = "on",
        .shufjng = "on",
        .shufhvr = "on",
        .live = "off",
        .cuejob = "on",
        .shutdown = "off",
        .jingleint = "5",
        .hvrint = "20",
        .wafile = "0",
        .walist = "0",
        .jnglist = "0",
        .hvrlist = "0",
    };
}

long long JobCount(Store& store)
{
    return LeadingInteger(
        store.ReadValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "0"));
}

JobRecord ReadJobRecord(Store& store, long long n, const DateTime& now)
{
    // All 21 at once: a deletion reads every later job whole, and a store that can fetch a
    // key's values together does so at a fraction of the cost of 21 lookups.
    static const std::array<std::string_view, kJobValues.size()> names = [] {
        std::array<std::string_view, kJobValues.size()> all;
        // The names are views of string literals, so the array built on the first call stays valid
        // for all later ones.
        for (std::size_t i = 0; i < kJobValues.size(); ++i)
            all[i] = kJobValues[i].name;
        return all;
    }();
    JobRecord record = JobRecord::Fallbacks(n, now);
    std::array<std::string_view, kJobValues.size()> fallbacks;
    // These views point into record's own strings, so record must stay untouched until
    // ReadValues() has returned.
    for (std::size_t i = 0; i < kJobValues.size(); ++i)
        fallbacks[i] = record.*kJobValues[i].member;
    std::vector<std::string> texts =
        store.ReadValues(Root::LocalMachine, keys::JobKey(n), names, fallbacks);
    for (std::size_t i = 0; i < kJobValues.size(); ++i)
        record.*kJobValues[i].member = std::move(texts[i]);
    return record;
}

JobRecord ReadJobRecord(Store& store, long long n, Clock& clock)
{
    return ReadJobRecord(store, n, clock.Now());
}

namespace
{

// Opens no transaction itself: WriteJobRecord() and DeleteJobs() each hold one around it, which
// lets a deletion join many records into one change.
void WriteValues(Store& store, long long n, const JobRecord& record)
{
    const std::string key = keys::JobKey(n);
    for (const JobValue& v : kJobValues)
        store.WriteValue(Root::LocalMachine, key, v.name, record.*v.member);
}

} // namespace

void WriteJobRecord(Store& store, long long n, const JobRecord& record)
{
    Transaction transaction(store);
    WriteValues(store, n, record);
    transaction.Commit();
}

void DeleteJobs(Store& store, int index, const DateTime& now)
{
    if (index < 0)
        return;
    // Widened before the addition, so the largest int cannot overflow.
    const long long n = static_cast<long long>(index) + 1;

    Transaction transaction(store);
    const long long count = JobCount(store);
    // Past the last job nothing is deleted: the job the caller meant is not there, and the
    // last one must not go in its place.
    if (count <= 0 || n > count)
        return;
    // Runs upwards so that each job is read before the next step overwrites it. With index 1 and
    // four jobs, job 3 goes to 2 and job 4 to 3, then key 4 is deleted and jobno becomes 3. A
    // value missing from job k + 1 is written out as its fallback, numbered k + 1.
    for (long long k = n; k < count; ++k)
        WriteValues(store, k, ReadJobRecord(store, k + 1, now));
    store.DeleteKey(Root::LocalMachine, keys::JobKey(count));
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno,
                     std::to_string(count - 1));
    transaction.Commit();
}

void DeleteJobs(Store& store, int index, Clock& clock)
{
    // One clock reading serves the whole deletion, so fallback dates agree even if midnight passes
    // meanwhile.
    DeleteJobs(store, index, clock.Now());
}

Schedule ReadSchedule(std::string_view jobdate)
{
    Schedule schedule;
    // front() below is undefined on an empty text.
    if (jobdate.empty())
        return schedule;
    // Case-sensitive and untrimmed: a text starting with "D" or a space goes on to ParseDate().
    if (jobdate.front() == 'd') {
        schedule.kind = ScheduleKind::Daily;
    } else if (jobdate.front() == 'w') {
        schedule.kind = ScheduleKind::Weekly;
        schedule.days = WeeklyDays(jobdate);
    } else if (const auto date = ParseDate(jobdate)) {
        schedule.kind = ScheduleKind::Fixed;
        schedule.date = *date;
    }
    return schedule;
}

bool RunsOn(const Schedule& schedule, const Date& day)
{
    switch (schedule.kind) {
    case ScheduleKind::Daily:
        return true;
    case ScheduleKind::Weekly:
        // A case-sensitive search, hence Lower() to match the lower-cased days. In "monday friday"
        // a Friday is found at position 7; empty days match nothing.
        return schedule.days.find(Lower(WeekdayName(day.Weekday()))) != std::string::npos;
    case ScheduleKind::Fixed:
        return schedule.date == day;
    case ScheduleKind::None:
        break;
    }
    return false;
}

} // namespace tessaril
