// The job table: job N is the key Job<N> under Jobs, holding 21 text values; jobs are numbered
// densely 1 .. jobno. Nothing is kept in memory: a JobRecord is a copy read for the moment.
#pragma once

#include "base/Time.hxx"
#include "platform/Clock.hxx"
#include "store/Store.hxx"

#include <array>
#include <string>
#include <string_view>

namespace tessaril
{

struct JobRecord {
    std::string jobname;
    std::string jobdate;
    std::string jobtime;
    std::string washuffle;
    std::string warepeat;
    std::string waclear;
    std::string jingles;
    std::string hvr;
    std::string cuejng;
    std::string cuehvr;
    std::string shufjng;
    std::string shufhvr;
    std::string live;
    std::string cuejob;
    std::string shutdown;
    std::string jingleint;
    std::string hvrint;
    std::string wafile;
    std::string walist;
    std::string jnglist;
    std::string hvrlist;

    bool operator==(const JobRecord&) const = default;

    // What each missing value of job n means: "Job <n>", today, now, and the table's fixed
    // fallbacks for the tasks.
    static JobRecord Fallbacks(long long n, const DateTime& now);
};

struct JobValue {
    std::string_view name;
    std::string JobRecord::*member;
};

// The 21 values in their stored order.
extern const std::array<JobValue, 21> kJobValues;

// jobno read by its leading number (a missing or unreadable count is 0).
long long JobCount(Store& store);

// Every value of job n, missing ones as the table's fallbacks.
JobRecord ReadJobRecord(Store& store, long long n, const DateTime& now);
JobRecord ReadJobRecord(Store& store, long long n, Clock& clock);

// Writes all 21 values of job n in one transaction. jobno is the caller's business.
void WriteJobRecord(Store& store, long long n, const JobRecord& record);

// Removes job index + 1 and moves every later job down by one, in one transaction: a crash
// leaves the table as it was or as it should be. A negative index, an empty table or an index
// past the last job changes nothing. Several jobs go from the highest number down.
void DeleteJobs(Store& store, int index, const DateTime& now);
void DeleteJobs(Store& store, int index, Clock& clock);

// The schedule text (jobdate) as readers decide it: first character "d" daily, "w" weekly,
// otherwise a fixed date when it reads as "dd mmmm yyyy", otherwise nothing.
enum class ScheduleKind { None, Daily, Weekly, Fixed };

struct Schedule {
    ScheduleKind kind = ScheduleKind::None;
    // Weekly: the chosen days, trimmed and lower-cased ("monday friday").
    std::string days;
    // Fixed: the date.
    Date date;
};

Schedule ReadSchedule(std::string_view jobdate);

// Whether the schedule runs on that day. A weekly schedule runs on a day whose lower-cased
// weekday name occurs anywhere in its days.
bool RunsOn(const Schedule& schedule, const Date& day);

} // namespace tessaril
