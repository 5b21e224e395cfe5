/*
 * Sets up a fixed station in a folder, carries out one operation on a copy of it in a process that
 * may be killed midway, and judges what is left. MakeTemplate fills the store and writes the files
 * from small generator functions, and Check calls the same generators for its expectations, so a
 * change to one of them moves both sides together. Drive talks to its parent through "ready" and
 * "done"; the second tells Check whether the new state is required or the old one is allowed too.
 * Check reads the store with plain SQLite first, then through a Station, and starts the program
 * last.
 */
#include "CrashWorld.hxx"

#include "Station.hxx"

#include "base/IniFile.hxx"
#include "base/TextFile.hxx"
#include "rotation/ListFile.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>

namespace tessaril::crash
{

namespace
{

namespace fs = std::filesystem;
constexpr Root kLm = Root::LocalMachine;
constexpr DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// Old and new data differ in size as well as in text: 300 old jingles against 500 new ones, 200
// jobs before an import and 300 after. A half-finished operation therefore matches neither
// expected state.
constexpr int kJobs = 200;
constexpr int kImported = 100;
constexpr int kOldJingles = 300;
constexpr int kNewJingles = 500;
constexpr int kOlderSaved = 50;
constexpr int kSongs = 20;
constexpr int kOldLogLines = 2000;
constexpr int kLoggedLines = 60;
// The trim limit has to stay below the size of the old log, or events would be added without a
// line being dropped. The 2000 old lines hold 84,893 characters before their line ends, well over
// 64 kilobytes, and still do after 60 short lines have gone.
constexpr const char* kTrimKilobytes = "64";

constexpr const char* kJobFile = "import.job";
constexpr const char* kLoadFile = "load.jls";
constexpr const char* kSaveFile = "saved.jls";
constexpr const char* kLogFile = "tessaril.log";

// The selected lines of the job list: 30 of the 200, spread over it.
std::vector<int> Selection()
{
    std::vector<int> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(2 + 6 * i);
    return lines;
}

// The minute offset from 06:00:00 gives each job its time and, modulo 7, its jingleint, so
// neighbouring records differ in more than their name. Offset 3 gives 06:03:00 and "3"; offset
// 600, the last original job, gives 16:00:00 and "5". A record that ends up under a wrong number
// then fails the comparison in Check.
JobRecord MakeJob(const std::string& name, int minute)
{
    JobRecord job = testing::Station::FileJob(name, "d", FormatTime(TimeOfDay::Hms(6, 0, 0)), "");
    job.jobtime = FormatTime(AddSeconds(TimeOfDay::Hms(6, 0, 0), 60LL * minute));
    job.wafile = "/media/jobs/" + name + ".mp3";
    job.jingleint = std::to_string(minute % 7);
    return job;
}

std::vector<JobRecord> OriginalJobs()
{
    std::vector<JobRecord> jobs;
    for (int i = 1; i <= kJobs; ++i)
        jobs.push_back(MakeJob("Job record " + std::to_string(i), 3 * i));
    return jobs;
}

// Odd offsets from 3 to 201 minutes put these jobs between 06:03 and 09:21, in among the times of
// the original ones. Check expects them appended in this order behind the originals, not sorted by
// time.
std::vector<JobRecord> ImportedJobs()
{
    std::vector<JobRecord> jobs;
    for (int i = 1; i <= kImported; ++i)
        jobs.push_back(MakeJob("Imported " + std::to_string(i), 2 * i + 1));
    return jobs;
}

std::vector<std::string> Items(const std::string& folder, int count)
{
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i)
        items.push_back("/media/" + folder + "/item" + std::to_string(i) + ".mp3");
    return items;
}

// The number at the end makes every line unique. CheckLog depends on that: it looks up the first
// remaining line to learn how many were dropped.
std::vector<std::string> OldLogLines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= kOldLogLines; ++i)
        lines.push_back("04 March 2010 | 23:59:59 | OK Old line " + std::to_string(i));
    return lines;
}

std::string LoggedText(int k)
{
    return "Crash test line " + std::to_string(k);
}

std::string Path(const fs::path& folder, const char* name)
{
    return (folder / name).string();
}

// The lines of every report, one a line.
class Faults
{
public:
    void Add(const std::string& fault) { text_ += fault + "\n"; }
    // Records a fault only when held is false, and goes on either way, so one run reports
    // everything that is wrong. The arguments are built even when the check holds.
    template <class T> void Expect(bool held, const std::string& what, const T& seen)
    {
        if (!held) {
            std::ostringstream line;
            line << what << " (saw " << seen << ")";
            Add(line.str());
        }
    }
    const std::string& Text() const { return text_; }
    bool Any() const { return !text_.empty(); }

private:
    std::string text_;
};

std::vector<JobRecord> ReadJobs(Store& store, long long count)
{
    std::vector<JobRecord> jobs;
    for (long long n = 1; n <= count; ++n)
        jobs.push_back(ReadJobRecord(store, n, kStart));
    return jobs;
}

// The table is dense and whole: Job1 .. Job<jobno> and no other key, each with all 21 values.
void CheckTableShape(Store& store, long long count, Faults& faults)
{
    std::set<std::string> expected;
    for (long long n = 1; n <= count; ++n)
        expected.insert("Job" + std::to_string(n));
    // Comparing the whole set of names catches a gap and a stray key alike: with a count of 170, a
    // missing Job12 and a leftover Job171 both fail.
    const std::vector<std::string> names = store.SubkeyNames(kLm, keys::kJobs);
    const std::set<std::string> found(names.begin(), names.end());
    faults.Expect(found == expected, "the job keys are Job1 .. Job" + std::to_string(count),
                  std::to_string(found.size()) + " keys");
    for (long long n = 1; n <= count; ++n) {
        const std::vector<std::string> values = store.ValueNames(kLm, keys::JobKey(n));
        std::set<std::string> have(values.begin(), values.end());
        // An equal number of values plus the presence of each expected name leaves no room for an
        // extra value.
        bool whole = values.size() == kJobValues.size();
        for (const JobValue& v : kJobValues)
            whole = whole && have.contains(std::string(v.name));
        faults.Expect(whole, "Job" + std::to_string(n) + " holds its 21 values",
                      std::to_string(values.size()) + " values");
    }
}

// The list's count matches its items: item 1 .. count present and not blank, none after.
std::vector<std::string> CheckList(Store& store, const RotationList& list, Faults& faults)
{
    // The stored count is taken as the truth. The first loop looks for items missing below it, the
    // second for items left above it, as when a list is shortened but old entries stay behind.
    const long long count = ItemCount(store, list);
    std::vector<std::string> items;
    for (long long n = 1; n <= count; ++n) {
        items.push_back(ReadItem(store, list, n));
        faults.Expect(!Trim(items.back()).empty(),
                      std::string(list.key) + " item " + std::to_string(n) + " is there", "blank");
    }
    for (const std::string& name : store.ValueNames(kLm, list.key)) {
        // Names are compared in lower case, so the list's item_prefix has to be lower case as
        // well. Values that are not the prefix followed by digits alone are other settings under
        // the same key and are passed over.
        const std::string lower = Lower(name);
        if (!lower.starts_with(list.item_prefix) || lower.size() == list.item_prefix.size())
            continue;
        const std::string digits = lower.substr(list.item_prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        faults.Expect(
            std::stoll(digits) <= count,
            std::string(list.key) + " has no item past its count " + std::to_string(count), name);
    }
    return items;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing store is an error instead of a new empty database that
    // would pass the check. Write access lets SQLite roll back a journal that a killed process
    // left behind.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // it is null only when memory ran out, and closing null does nothing. The message is
        // copied first because it belongs to the handle.
        const std::string why = db ? sqlite3_errmsg(db) : "no memory";
        sqlite3_close(db);
        return "cannot open: " + why;
    }
    std::string result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
        // A sound database gives the single row "ok". Damage gives one or more other rows, joined
        // here into the fault text. If stepping fails before a row arrives the result stays empty,
        // which the caller also counts as a fault.
        while (sqlite3_step(statement) == SQLITE_ROW)
            result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    } else {
        result = sqlite3_errmsg(db);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close one that
    // still has statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// The log is whole lines, and a window of everything ever written to it that lost lines only
// at its front: each event drops one line, then adds its own.
void CheckLog(const std::string& text, const std::vector<std::string>& written, bool done,
              Faults& faults)
{
    faults.Expect(text.empty() || text.ends_with("\r\n"), "the log ends with a whole line",
                  "a cut line");
    const std::vector<std::string> lines = SplitLines(text);
    // An empty log searches for an empty string, which none of the written lines is, so it ends up
    // as no window and is reported.
    const auto first =
        std::find(written.begin(), written.end(), lines.empty() ? std::string() : lines.front());
    const std::size_t start = static_cast<std::size_t>(first - written.begin());
    // The length test must come before std::equal, which reads lines.size() elements from first
    // and would otherwise run past the end of written.
    const bool window = first != written.end() && start + lines.size() <= written.size() &&
                        std::equal(lines.begin(), lines.end(), first);
    faults.Expect(window, "the log is a window of the lines written to it",
                  std::to_string(lines.size()) + " lines");
    if (!window)
        return;
    const std::size_t end = start + lines.size();
    // This is unsigned, so an end below 2000 wraps round to a huge number. The check below tests
    // end itself and reports that case; the wrapped number then shows up only in the message.
    const std::size_t logged = end - kOldLogLines;
    // 2000 lines is the state between events, 1999 the moment after a line was dropped and before
    // the new one was added. A kill inside the fifth event gives start 5 and 1999 lines, so end is
    // 2004 and 4 lines are new. A finished run gives start 60, 2000 lines, end 2060 and 60 new.
    faults.Expect(end >= kOldLogLines &&
                      (lines.size() == kOldLogLines || lines.size() == kOldLogLines - 1),
                  "the log lost no line but those the trim drops",
                  std::to_string(lines.size()) + " lines, " + std::to_string(logged) + " new");
    if (done)
        faults.Expect(logged == kLoggedLines && lines.size() == kOldLogLines,
                      "a finished run logged every line", std::to_string(logged));
}

} // namespace

std::string_view Name(Operation operation)
{
    switch (operation) {
    case Operation::DeleteJobs:
        return "delete";
    case Operation::ImportJobs:
        return "import";
    case Operation::LoadList:
        return "load";
    case Operation::SaveList:
        return "save";
    case Operation::TrimLog:
        return "trim";
    }
    // Reached only by a value outside the enumeration. FromName matches against the names of
    // kOperations alone, so an empty name is not accepted there.
    return "";
}

bool FromName(std::string_view name, Operation& operation)
{
    for (Operation o : kOperations) {
        if (Name(o) == name) {
            operation = o;
            return true;
        }
    }
    // The caller's operation is left as it was when no name matches.
    return false;
}

std::string MakeTemplate(const fs::path& folder)
{
    testing::Station station(kStart, testing::Station::InFolder{folder});
    if (!station.Error().empty())
        return station.Error();
    Store& store = *station.store;
    {
        // The settings, jobs and lists go in under one transaction with one commit at the end. The
        // inner scope ends it before the files are written.
        Transaction transaction(store);
        station.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
        // Event and song logging are switched off because Check wants the log unchanged after
        // every operation but TrimLog, and after that one accepts no new lines but the driver's
        // own.
        station.Set(keys::kTessaril, keys::root::kLogevents, "no");
        station.Set(keys::kTessaril, keys::root::kLogsongs, "no");
        station.Set(keys::kTessaril, keys::root::kTrimlog, kTrimKilobytes);
        for (const JobRecord& job : OriginalJobs())
            station.AddJob(job);
        for (const std::string& item : Items("old", kOldJingles))
            AppendItem(store, kJingleList, item);
        for (const std::string& item : Items("hvr", kSongs))
            AppendItem(store, kSongList, item);
        station.Set(keys::kJingles, keys::rotation::kCue, "no");
        transaction.Commit();
    }

    std::string job_file;
    const std::vector<JobRecord> imported = ImportedJobs();
    // The job file is built in memory, one section per job from job1 to job100. Each entry of
    // kJobValues pairs a value's name with the JobRecord member that holds it, so the file carries
    // the same fields that the table checks look at.
    for (std::size_t k = 0; k < imported.size(); ++k) {
        const std::string section = "job" + std::to_string(k + 1);
        for (const JobValue& v : kJobValues)
            WriteIniText(job_file, section, v.name, imported[k].*v.member);
    }
    WriteIniText(job_file, "tessaril_jobs", "saved", std::to_string(imported.size()));
    // The chain stops at the first file that cannot be written, and the station then counts as
    // failed.
    const bool written =
        ReplaceFileContents(Path(folder, kJobFile), job_file) &&
        WriteListFile(Path(folder, kLoadFile), ListKind::Jingles, Items("new", kNewJingles)) &&
        WriteListFile(Path(folder, kSaveFile), ListKind::Jingles, Items("older", kOlderSaved)) &&
        WriteLines(Path(folder, kLogFile), OldLogLines());
    return written ? "" : "cannot write the station's files";
}

int Drive(const fs::path& folder, Operation operation)
{
    testing::Station station(kStart, testing::Station::InFolder{folder});
    if (!station.Error().empty() || station.Start() != StartupResult::Started) {
        std::cerr << "the program does not start: " << station.Error() << std::endl;
        return 1;
    }
    Application& app = *station.app;
    // std::endl flushes, which matters here: output to a pipe is buffered, and a killed process
    // would take an unflushed "ready" with it. The line comes after the start, so a kill timed
    // from it falls in the operation and not in the startup.
    std::cout << "ready" << std::endl;

    RouteResult routed = RouteResult::Done;
    switch (operation) {
    case Operation::DeleteJobs:
        routed = app.Select("main", "List1", Selection());
        // The Jobs window's delete command, answered Yes.
        station.dialogs.QueueAnswer(BoxAnswer::Yes);
        if (routed == RouteResult::Done)
            routed = app.Click("main", "Command2");
        break;
    case Operation::ImportJobs:
        // File names and answers are queued before the click, because the command asks for them
        // while the click is being handled.
        station.dialogs.QueueFile(Path(folder, kJobFile));
        station.dialogs.QueueAnswer(BoxAnswer::Ok);
        routed = app.Click("main", "Import job(s) from file");
        break;
    case Operation::LoadList:
        station.dialogs.QueueFile(Path(folder, kLoadFile));
        routed = app.Click("jingles", "&Load jingle list");
        break;
    case Operation::SaveList:
        station.dialogs.QueueFile(Path(folder, kSaveFile));
        routed = app.Click("jingles", "&Save jingle list");
        break;
    case Operation::TrimLog:
        // These lines go straight to the log without a window command, so routed keeps its initial
        // Done.
        for (int k = 1; k <= kLoggedLines; ++k)
            app.Log().LogEvent(LoggedText(k), true);
        break;
    }
    if (routed != RouteResult::Done) {
        std::cerr << "the program did not take the command" << std::endl;
        return 1;
    }
    // Printed only once the operation has returned. From here on Check no longer accepts the old
    // state.
    std::cout << "done" << std::endl;
    return 0;
}

std::string Check(const fs::path& template_folder, const fs::path& folder, Operation operation,
                  bool done)
{
    Faults faults;
    const std::string store_path = Path(folder, "store.db");
    const std::string integrity = IntegrityCheck(store_path);
    faults.Expect(integrity == "ok", "the store passes SQLite's integrity check", integrity);
    // Nothing further is read from a damaged store; the report then holds this one fault.
    if (faults.Any())
        return faults.Text();

    // The station is opened but not started yet. Whatever the start may write cannot reach the
    // comparisons below, which see the folder as the run left it.
    testing::Station station(kStart, testing::Station::InFolder{folder});
    if (!station.Error().empty())
        return "the store does not open: " + station.Error() + "\n";
    Store& store = *station.store;

    // The job table: dense and whole, and as before or after the operation.
    const long long count = JobCount(store);
    CheckTableShape(store, count, faults);
    const std::vector<JobRecord> jobs = ReadJobs(store, count);
    const std::vector<JobRecord> original = OriginalJobs();
    if (operation == Operation::DeleteJobs) {
        // The command deletes the selected jobs from the bottom of the list up, all of them or
        // none.
        std::vector<JobRecord> after = original;
        const std::vector<int> selected = Selection();
        for (auto line = selected.rbegin(); line != selected.rend(); ++line)
            after.erase(after.begin() + *line);
        // The same rule serves for every operation: the new state is always accepted, since a kill
        // may come after the change but before "done", and the old state only when the run did not
        // finish.
        faults.Expect(jobs == after || (!done && jobs == original),
                      "the table is as before or without all the selected jobs",
                      std::to_string(count) + " jobs");
    } else if (operation == Operation::ImportJobs) {
        std::vector<JobRecord> after = original;
        for (const JobRecord& job : ImportedJobs())
            after.push_back(job);
        faults.Expect(jobs == after || (!done && jobs == original),
                      "the table is as before or with all 100 jobs imported",
                      std::to_string(count) + " jobs");
    } else {
        faults.Expect(jobs == original, "the table is as it was", std::to_string(count) + " jobs");
    }

    // The lists: each count matching its items, and the jingles old or new.
    const std::vector<std::string> jingles = CheckList(store, kJingleList, faults);
    const std::vector<std::string> songs = CheckList(store, kSongList, faults);
    const bool old_jingles = jingles == Items("old", kOldJingles);
    const bool new_jingles = jingles == Items("new", kNewJingles);
    if (operation == Operation::LoadList)
        faults.Expect(new_jingles || (!done && old_jingles),
                      "the jingle list is the old one or the file's",
                      std::to_string(jingles.size()) + " items");
    else
        faults.Expect(old_jingles, "the jingle list is as it was",
                      std::to_string(jingles.size()) + " items");
    faults.Expect(songs == Items("hvr", kSongs), "the song list is as it was",
                  std::to_string(songs.size()) + " items");

    // The files: the list saved over is the old one or the new one, the rest as they were.
    for (const char* name : {kJobFile, kLoadFile, kSaveFile, kLogFile}) {
        // The two fallbacks differ on purpose of the comparison: a file missing from both folders
        // gives "(missing)" against an empty text and is still a fault.
        const std::string now = ReadFileText(Path(folder, name)).value_or("(missing)");
        const std::string before = ReadFileText(Path(template_folder, name)).value_or("");
        if (operation == Operation::SaveList && name == std::string(kSaveFile)) {
            // The program must write exactly what FormatListFile makes of the 300 old jingles,
            // byte for byte. A file cut short matches neither this nor the 50 older items.
            const std::string saved = FormatListFile(ListKind::Jingles, Items("old", kOldJingles));
            faults.Expect(now == saved || (!done && now == before),
                          std::string(name) + " is the old file or the new one",
                          std::to_string(now.size()) + " bytes");
        } else if (operation == Operation::TrimLog && name == std::string(kLogFile)) {
            std::vector<std::string> written = OldLogLines();
            // The new lines are expected with the time kStart, so the driver has to log them
            // before its virtual clock moves on to another second.
            for (int k = 1; k <= kLoggedLines; ++k)
                written.push_back(LogLine(kStart, LoggedText(k), true));
            CheckLog(now, written, done, faults);
        } else {
            faults.Expect(now == before, std::string(name) + " is as it was",
                          std::to_string(now.size()) + " bytes");
        }
    }

    // And the program starts on it, showing every job and item.
    if (station.Start() != StartupResult::Started) {
        faults.Add("the program does not start");
    } else {
        MainWindows& windows = station.app->Windows();
        faults.Expect(windows.jobs.List1.Count() == count, "the job list shows every job",
                      windows.jobs.List1.Count());
        faults.Expect(windows.jingles.List1.Count() == static_cast<int>(jingles.size()),
                      "the jingle list shows every item", windows.jingles.List1.Count());
    }
    return faults.Text();
}

// Looks at the folder itself, not its subfolders, for names containing ".tmp-". A folder that
// cannot be opened gives 0. Check does not count such files as faults, so they have to be asked
// for separately.
int LeftoverFiles(const fs::path& folder)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            ++count;
    return count;
}

} // namespace tessaril::crash
