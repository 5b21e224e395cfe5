/*
 * Checks how jobs travel between the job table and ini-style job files. Most tests fill the table
 * and the window's job list in step, script the file dialog's answer, run an export or import, and
 * compare the file's exact text or the stored records, along with the boxes shown. A file numbers
 * its jobs by their place in it, and an import appends them after the table's last job. Other
 * tests cover files edited by hand, refused files, failed writes and a process that ends in the
 * middle of an import.
 */
#include "jobs/JobFiles.hxx"

#include "base/TextFile.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/SqliteStore.hxx"
#include "support/ForwardingStore.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

// The clock's start also supplies the schedule of a job that lacks one: "05 March 2010" at
// "09:00:00".
const DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// A job whose 21 values all differ from the fallbacks and from each other's kind, with the
// texts a job file must carry through unchanged: inner blanks, "=", backslashes, a stream.
JobRecord SampleJob(const std::string& name)
{
    // C++ requires these names in the order in which JobRecord declares them, so a member moved
    // there has to move here too.
    return JobRecord{
        .jobname = name,
        .jobdate = "w  Friday Monday",
        .jobtime = "07:30:15",
        .washuffle = "off",
        .warepeat = "on",
        .waclear = "off",
        .jingles = "off",
        .hvr = "on",
        .cuejng = "off",
        .cuehvr = "on",
        .shufjng = "off",
        .shufhvr = "on",
        .live = "on",
        .cuejob = "off",
        .shutdown = "on",
        .jingleint = "12",
        .hvrint = "0",
        .wafile = "line://title=Tessaril_Scheduled_Live_Feed",
        .walist = "C:\\Play Lists\\morning show.m3u",
        .jnglist = "/home/radio/lists/station ids.jls",
        .hvrlist = "0",
    };
}

class JobFilesTest : public testing::StoreFixture
{
protected:
    JobFilesTest() : StoreFixture("jobfiles") {}
    void SetUp() override
    {
        // Ends this SetUp when the base one failed, so that JobFiles is not built on a store that
        // was not opened.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        files_ = std::make_unique<JobFiles>(*store_, time_, dialogs_, windows_);
    }
    void TearDown() override
    {
        // Released before the base fixture closes the store that it works on.
        files_.reset();
        StoreFixture::TearDown();
    }

    std::unique_ptr<SqliteStore> OpenStore(const std::string& name)
    {
        // Opens a further store in the test's own folder, or reopens one there by its file name.
        return testing::OpenTestStore(dir_ / name);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Adds the jobs to the table as the editor would, and lists them in the job list.
    void AddJobs(const std::vector<JobRecord>& jobs)
    {
        for (const JobRecord& job : jobs) {
            // The number comes from the stored count, so jobno has to be written inside the loop,
            // or the next job would overwrite this one. The list row added last keeps row i in
            // step with job i + 1.
            const long long n = JobCount(*store_) + 1;
            WriteJobRecord(*store_, n, job);
            store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(n));
            windows_.jobs.List1.AddLine(job.jobname);
        }
    }

    std::string Jobno() { return store_->ReadValue(LM, keys::kJobs, keys::jobs::kJobno, "(none)"); }

    // A missing job does not read as empty but as fallbacks for kStart, which is why the tests ask
    // KeyExists when a job must be absent.
    JobRecord Job(long long n) { return ReadJobRecord(*store_, n, kStart); }

    void Select(std::initializer_list<int> indexes)
    {
        // Adds to the selection and clears nothing.
        for (int i : indexes)
            windows_.jobs.List1.SetSelected(i, true);
    }

    std::string FileText(const std::string& path) { return ReadFileText(path).value_or("(none)"); }

    void WriteFile(const std::string& path, const std::string& text)
    {
        // A failure ends only this helper; the test is marked as failed but goes on.
        ASSERT_TRUE(ReplaceFileContents(path, text));
    }

    // The section as an export writes it: every value, in the table's order, CR LF ends.
    static std::string Section(long long k, const JobRecord& job)
    {
        // k is the job's place in the file, not its number in the table.
        std::string text = "[job" + std::to_string(k) + "]\r\n";
        for (const JobValue& v : kJobValues)
            text += std::string(v.name) + "=" + job.*v.member + "\r\n";
        return text;
    }

    VirtualTime time_{kStart};
    ScriptedDialogs dialogs_;
    MainWindows windows_;
    std::unique_ptr<JobFiles> files_;
};

TEST_F(JobFilesTest, ExportWritesTheSelectedJobsByTheirPlaceInTheFile)
{
    std::vector<JobRecord> jobs;
    for (int i = 1; i <= 5; ++i)
        jobs.push_back(SampleJob("Job number " + std::to_string(i)));
    AddJobs(jobs);
    // Rows 1 and 4 are jobs 2 and 5 of the table; in the file they become [job1] and [job2], with
    // saved=2.
    Select({1, 4});
    const std::string file = Path("two.job");
    dialogs_.QueueFile(file);

    // Notes at each box whether the notice is still showing. The list ends up with one entry per
    // box, so it also proves that there was only one.
    std::vector<bool> notice_shown;
    dialogs_.SetBoxObserver(
        [&](const BoxRecord&) { notice_shown.push_back(windows_.jobs.lblwait.Visible()); });
    files_->ExportCommand();

    EXPECT_EQ(FileText(file),
              "[tessaril_jobs]\r\nsaved=2\r\n" + Section(1, jobs[1]) + Section(2, jobs[4]));

    ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
    const FileDialogRecord& dialog = dialogs_.FileDialogs()[0];
    EXPECT_EQ(dialog.owner, "main");
    EXPECT_EQ(dialog.mode, FileMode::Save);
    EXPECT_EQ(dialog.title, "Choose a name for your job file...");
    EXPECT_EQ(dialog.initial_name, "");
    EXPECT_EQ(dialog.filter,
              (FileFilter{{"Tessaril Job Files (*.job)", "*.job"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(dialog.default_extension, "job");

    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    const BoxRecord& box = dialogs_.Boxes()[0];
    EXPECT_EQ(box.text, "Exported 2 job(s) to the file : " + file);
    EXPECT_EQ(box.title, "Export Job(s)");
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);

    // The notice is gone before the closing box, and has been moved where it shows.
    EXPECT_EQ(notice_shown, std::vector<bool>{false});
    EXPECT_EQ(windows_.jobs.lblwait.Text(), "Exporting jobs ...");
    EXPECT_EQ(windows_.jobs.lblwait_geometry.left, 7380);
    EXPECT_EQ(windows_.jobs.lblwait_geometry.top, 4590);

    // Exporting reads the table, never writes it.
    EXPECT_EQ(Jobno(), "5");
    EXPECT_EQ(Job(2), jobs[1]);
}

TEST_F(JobFilesTest, ExportIntoAnExistingFileKeepsWhatItDoesNotReplace)
{
    std::vector<JobRecord> old_jobs{SampleJob("Old 1"), SampleJob("Old 2"), SampleJob("Old 3")};
    const std::string file = Path("three.job");
    // A section of the user's own, with a comment line. The export has to leave it untouched, byte
    // for byte.
    const std::string head = "; kept by hand\r\n[Notes]\r\nwho=the night shift\r\n";
    WriteFile(file, head + "[tessaril_jobs]\r\nsaved=3\r\n" + Section(1, old_jobs[0]) +
                        Section(2, old_jobs[1]) + Section(3, old_jobs[2]));

    JobRecord fresh = SampleJob("Fresh");
    fresh.jobdate = "d";
    fresh.live = "off";
    AddJobs({fresh});
    Select({0});
    dialogs_.QueueFile(file);
    files_->ExportCommand();

    // The count drops from 3 to 1 and only [job1] is replaced. The old sections 2 and 3 stay in
    // the file, but lie beyond what it counts.
    EXPECT_EQ(FileText(file), head + "[tessaril_jobs]\r\nsaved=1\r\n" + Section(1, fresh) +
                                  Section(2, old_jobs[1]) + Section(3, old_jobs[2]));

    // Into a table of four, only the one job the file now counts comes in, as job 5.
    std::vector<JobRecord> table;
    for (int i = 2; i <= 4; ++i)
        table.push_back(SampleJob("Table " + std::to_string(i)));
    AddJobs(table);
    // Forgets the export's box and any earlier reload request, so that the checks below see the
    // import's own.
    dialogs_.ClearRecords();
    windows_.jobs.reset.SetText("");

    EXPECT_TRUE(files_->ImportJobs(file));
    EXPECT_EQ(Jobno(), "5");
    EXPECT_EQ(Job(5), fresh);
    EXPECT_EQ(Job(1), fresh);
    EXPECT_EQ(Job(4), table[2]);
    // Had the import gone by the sections present and not by the saved count, the old jobs 2 and 3
    // would have come in as jobs 6 and 7.
    EXPECT_FALSE(store_->KeyExists(LM, keys::JobKey(6)));
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text, "Succesfully added 1 job(s) to Tessaril");
    EXPECT_EQ(dialogs_.Boxes()[0].title, "Import job(s)");
    EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
}

TEST_F(JobFilesTest, ExportThenImportGivesBackEveryValue)
{
    JobRecord fixed = SampleJob("News at nine");
    fixed.jobdate = "05 March 2010";
    fixed.jingleint = "10 min";
    // Holds the characters that have a meaning in an ini file. Only the first "=" of a line parts
    // name from value, and ";" and brackets inside a value are plain text.
    JobRecord odd = SampleJob("Odd = name; with [brackets]");
    odd.wafile = "\\\\server\\share\\a.mp3";
    odd.jnglist = "0";
    AddJobs({SampleJob("Weekly"), fixed, odd});
    // A job whose key lost values travels as what they mean.
    store_->DeleteValue(LM, keys::JobKey(3), keys::job::kLive);
    Select({0, 1, 2});
    const std::string file = Path("all.job");
    dialogs_.QueueFile(file);
    files_->ExportCommand();
    const std::string exported = FileText(file);

    // Into another installation's empty table.
    auto other_store = OpenStore("other.db");
    ASSERT_NE(other_store, nullptr);
    MainWindows other_windows;
    // Shares the dialogs and the clock with the first one, but has its own store and windows, so
    // nothing can pass between them except through the file.
    JobFiles other(*other_store, time_, dialogs_, other_windows);
    EXPECT_TRUE(other.ImportJobs(file));

    EXPECT_EQ(other_store->ReadValue(LM, keys::kJobs, keys::jobs::kJobno, ""), "3");
    // Compared with what the first table reads back, not with the samples: job 3 lost its live
    // value, which now reads "off" where the sample had "on".
    for (long long n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadJobRecord(*other_store, n, kStart), Job(n)) << "job " << n;
    EXPECT_EQ(ReadJobRecord(*other_store, 3, kStart).live, "off");

    // And back out again: the same file.
    for (int i = 0; i < 3; ++i)
        other_windows.jobs.List1.AddLine("x");
    for (int i = 0; i < 3; ++i)
        other_windows.jobs.List1.SetSelected(i, true);
    const std::string again = Path("again.job");
    dialogs_.QueueFile(again);
    other.ExportCommand();
    EXPECT_EQ(FileText(again), exported);
}

TEST_F(JobFilesTest, ImportTakesValuesAsAnIniReaderGivesThem)
{
    // 3 + 300 + 4 = 307 characters, longer than a value may be; 254 of them are kept.
    const std::string long_path = "C:\\" + std::string(300, 'a') + ".mp3";
    const std::string file = Path("hand.job");
    // Section and key names match in any case, and blanks around "=" and around a bare value are
    // dropped. One pair of quotes, single or double, is taken off, which keeps the blanks inside
    // it and leaves an inner pair in place.
    WriteFile(file, "[TESSARIL_JOBS]\r\n"
                    "Saved = 3\r\n"
                    "[job1]\r\n"
                    "jobname =   Morning news  \r\n"
                    "JOBDATE=d\r\n"
                    "jobtime=\"06:00:00\"\r\n"
                    "washuffle='off'\r\n"
                    "wafile=" +
                        long_path +
                        "\r\n"
                        "walist=\"  C:\\lists\\a b.m3u  \"\r\n"
                        "jnglist=\"\"quoted twice\"\"\r\n"
                        "hvrlist=\r\n");
    // With one job in the table, the file's job 1 becomes job 2, and the count ends at 4.
    AddJobs({SampleJob("Already there")});

    EXPECT_TRUE(files_->ImportJobs(file));

    EXPECT_EQ(Jobno(), "4");
    const JobRecord first = Job(2);
    EXPECT_EQ(first.jobname, "Morning news");
    EXPECT_EQ(first.jobdate, "d");
    EXPECT_EQ(first.jobtime, "06:00:00");
    EXPECT_EQ(first.washuffle, "off");
    EXPECT_EQ(first.wafile, long_path.substr(0, 254));
    EXPECT_EQ(first.walist, "  C:\\lists\\a b.m3u  ");
    EXPECT_EQ(first.jnglist, "\"quoted twice\"");
    // An empty value and a missing key both mean the table's fallback.
    EXPECT_EQ(first.hvrlist, "0");
    EXPECT_EQ(first.warepeat, "on");
    EXPECT_EQ(first.live, "off");
    EXPECT_EQ(first.jingleint, "5");
    EXPECT_EQ(first.hvrint, "20");

    // Jobs the file counts but lacks come in as defaults named by their place in the file,
    // fixed for the moment of the import, and are stored with every value.
    for (long long n = 3; n <= 4; ++n) {
        // n - 1 is the place in the file: table job 3 was the file's second and is named "Job 2".
        JobRecord expected = JobRecord::Fallbacks(n - 1, kStart);
        EXPECT_EQ(Job(n), expected) << "job " << n;
        // Job() would fill in missing values while reading, so only the count of stored names
        // shows that the defaults were really written.
        EXPECT_EQ(store_->ValueNames(LM, keys::JobKey(n)).size(), 21u);
    }
    EXPECT_EQ(Job(3).jobname, "Job 2");
    EXPECT_EQ(Job(3).jobdate, "05 March 2010");
    EXPECT_EQ(Job(3).jobtime, "09:00:00");
    EXPECT_EQ(dialogs_.Boxes().back().text, "Succesfully added 3 job(s) to Tessaril");
}

TEST_F(JobFilesTest, ImportRefusesAFileWithoutJobsAndChangesNothing)
{
    // The count has to be a whole number above 0 that leaves room in the job numbering. Most rows
    // carry a proper [job1], so that a refusal can only come from the count or its section.
    static const struct {
        const char* what;
        const char* text; // nullptr: no file at all
    } cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"no list section", "[job1]\r\njobname=Lost\r\n"},
        {"saved missing", "[tessaril_jobs]\r\ncount=1\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved 0", "[tessaril_jobs]\r\nsaved=0\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved empty", "[tessaril_jobs]\r\nsaved=\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved not a number", "[tessaril_jobs]\r\nsaved=two\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved negative", "[tessaril_jobs]\r\nsaved=-2\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved a fraction", "[tessaril_jobs]\r\nsaved=0.5\r\n[job1]\r\njobname=Lost\r\n"},
        {"saved past the largest job number",
         "[tessaril_jobs]\r\nsaved=2000000000\r\n[job1]\r\njobname=Lost\r\n"},
        {"a player playlist", "#EXTM3U\r\n#EXTINF:10,Song\r\nC:\\song.mp3\r\n"},
    };
    AddJobs({SampleJob("One"), SampleJob("Two")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Path("refused.job");
        // Clears away the file of the row before; for a row without a text this leaves no file at
        // all. Removing a file that does not exist is not an error.
        fs::remove(file);
        if (c.text != nullptr)
            WriteFile(file, c.text);
        dialogs_.ClearRecords();
        windows_.jobs.reset.SetText("");

        EXPECT_FALSE(files_->ImportJobs(file));

        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        const BoxRecord& box = dialogs_.Boxes()[0];
        EXPECT_EQ(
            box.text,
            "This file contains no Tessaril jobs. If this is a *.JOB file, it may be corrupt.");
        EXPECT_EQ(box.title, "Import job(s)");
        EXPECT_EQ(box.icon, BoxIcon::Critical);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(Jobno(), "2");
        // Job 3 would be the first one appended, so its absence and the unchanged count show that
        // nothing was written before the refusal.
        EXPECT_FALSE(store_->KeyExists(LM, keys::JobKey(3)));
        EXPECT_EQ(Job(2).jobname, "Two");
        EXPECT_EQ(windows_.jobs.reset.Text(), "");
    }
}

TEST_F(JobFilesTest, ExportToAFileThatCannotBeWrittenShowsABoxPerKey)
{
    AddJobs({SampleJob("One"), SampleJob("Two")});
    Select({0, 1});
    // The folder does not exist and is not created, so every write fails with ENOENT.
    const std::string file = Path("no such folder/jobs.job");
    dialogs_.QueueFile(file);
    std::vector<bool> notice_shown;
    dialogs_.SetBoxObserver(
        [&](const BoxRecord&) { notice_shown.push_back(windows_.jobs.lblwait.Visible()); });

    files_->ExportCommand();

    // "saved" and the 21 values, for each of the two jobs, then the closing box, which still
    // counts the jobs tried.
    const std::vector<BoxRecord>& boxes = dialogs_.Boxes();
    ASSERT_EQ(boxes.size(), 2u * 22u + 1u);
    // Leaves out the last box, which is the closing one and is checked by itself below.
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].text, "Error writing to .ini file: " + std::to_string(ENOENT));
        EXPECT_EQ(boxes[i].title, "Tessaril");
        EXPECT_EQ(boxes[i].icon, BoxIcon::None);
        EXPECT_EQ(boxes[i].buttons, BoxButtons::Ok);
        // The notice stays up through the errors, since the export is still going on, and is gone
        // by the closing box.
        EXPECT_TRUE(notice_shown[i]);
    }
    EXPECT_EQ(boxes.back().text, "Exported 2 job(s) to the file : " + file);
    EXPECT_FALSE(notice_shown.back());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(JobFilesTest, CommandsThatEndBeforeTheFileChangeNothing)
{
    AddJobs({SampleJob("One")});

    // Export with nothing selected asks for a selection, and no file dialog opens.
    files_->ExportCommand();
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text, "You must select at least one job.");
    EXPECT_EQ(dialogs_.Boxes()[0].title, "Export Job(s)");
    EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
    EXPECT_TRUE(dialogs_.FileDialogs().empty());

    // Cancelled dialogs: no notice, no box, nothing written or read.
    dialogs_.ClearRecords();
    Select({0});
    // No file was queued, so this dialog and the next one end as cancelled.
    files_->ExportCommand();
    files_->ImportCommand();
    EXPECT_TRUE(dialogs_.Boxes().empty());
    ASSERT_EQ(dialogs_.FileDialogs().size(), 2u);
    // The export's dialog is record 0 and the import's is record 1.
    const FileDialogRecord& import = dialogs_.FileDialogs()[1];
    EXPECT_EQ(import.mode, FileMode::Open);
    EXPECT_EQ(import.title, "Choose a jo file to load...");
    EXPECT_EQ(import.filter, (FileFilter{{"Tessaril Job Files (*.job)", "*.job;*.m3u"},
                                         {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(import.default_extension, "job");
    EXPECT_FALSE(windows_.jobs.lblwait.Visible());
    // Still the label's initial text: the export notice is set only once a file has been chosen.
    EXPECT_EQ(windows_.jobs.lblwait.Text(), "Deleting jobs ...");
    EXPECT_EQ(Jobno(), "1");

    // The two operations refuse what they cannot address, without writing.
    const std::string file = Path("guard.job");
    // Each call has one argument that addresses nothing, an empty path or a number 0, since jobs
    // count from 1 both in the table and in the file.
    EXPECT_FALSE(files_->ExportJobs("", 1, 1));
    EXPECT_FALSE(files_->ExportJobs(file, 0, 1));
    EXPECT_FALSE(files_->ExportJobs(file, 1, 0));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(files_->ImportJobs(""));
    EXPECT_TRUE(dialogs_.Boxes().empty());
}

// An export gathers its keys in memory and writes the file once; the file must come out as one
// write per key would leave it, also in a file edited by hand.
TEST_F(JobFilesTest, ExportLeavesTheFileAsOneWritePerKeyWould)
{
    // Mixes what a hand-edited file may hold: a byte order mark, LF, CR LF and lone CR line ends,
    // names in other cases, the same key twice, and a last line without an end.
    const std::string messy = "\xEF\xBB\xBF; saved by hand\n[Job2]\nJOBNAME = Kept name\n\n"
                              "jobname=second of that name\r\n[other]\rx=1\n[TESSARIL_JOBS]\n"
                              "Saved=7";
    JobRecord odd = SampleJob("Odd");
    odd.jobname = "";
    AddJobs({SampleJob("First"), odd, SampleJob("Third")});
    const std::string batched = Path("batched.job");
    const std::string by_key = Path("by-key.job");
    WriteFile(batched, messy);
    WriteFile(by_key, messy);

    Select({0, 1, 2});
    dialogs_.QueueFile(batched);
    files_->ExportCommand();
    // Builds the comparison file one key at a time, in the export's order: the count first, then
    // the job's values. The order decides where new keys land, so it has to match for the texts to
    // be equal.
    for (long long k = 1; k <= 3; ++k) {
        // Read through the table, so that the empty name of job 2 goes into both files in the same
        // form.
        const JobRecord job = Job(k);
        ASSERT_TRUE(files_->WriteIniValue(by_key, "tessaril_jobs", "saved", std::to_string(k)));
        for (const JobValue& v : kJobValues)
            ASSERT_TRUE(
                files_->WriteIniValue(by_key, "job" + std::to_string(k), v.name, job.*v.member));
    }
    EXPECT_EQ(FileText(batched), FileText(by_key));
    EXPECT_EQ(dialogs_.Boxes().size(), 1u);

    // A value the file cannot hold is refused on its own, and the rest still goes in.
    AddJobs({SampleJob("Two\r\nlines")});
    // Takes back the three earlier rows, so that only the fourth job is exported and becomes
    // [job1].
    windows_.jobs.List1.ClearSelection();
    Select({3});
    dialogs_.ClearRecords();
    const std::string fresh = Path("fresh.job");
    dialogs_.QueueFile(fresh);
    files_->ExportCommand();
    ASSERT_EQ(dialogs_.Boxes().size(), 2u);
    // A line break cannot stand inside an ini value, so the name is refused with EINVAL. The
    // second box is the closing one.
    EXPECT_EQ(dialogs_.Boxes()[0].text, "Error writing to .ini file: " + std::to_string(EINVAL));
    EXPECT_EQ(files_->ReadIniValue(fresh, "job1", "jobname", "(none)"), "(none)");
    EXPECT_EQ(files_->ReadIniValue(fresh, "job1", "jobtime", "(none)"), "07:30:15");
}

// A crash in the middle of an import leaves the table as it was: the importing process dies
// after some of the new values are written.
TEST_F(JobFilesTest, ImportCutShortLeavesTheTableAsItWas)
{
    // Passes everything on to the store and ends the process at the given write.
    class DyingStore final : public testing::ForwardingStore
    {
    public:
        DyingStore(Store& store, int die_at) : ForwardingStore(store), left_(die_at) {}
        void WriteValue(Root r, std::string_view k, std::string_view n, std::string_view t) override
        {
            // Counts down first, so the write numbered die_at is the one that is not carried out.
            // _exit runs no destructors, so nothing gets the chance to commit or roll back.
            if (--left_ == 0)
                ::_exit(0);
            ForwardingStore::WriteValue(r, k, n, t);
        }

    private:
        int left_;
    };

    AddJobs({SampleJob("One"), SampleJob("Two")});
    const std::string file = Path("three.job");
    WriteFile(file, "[tessaril_jobs]\r\nsaved=3\r\n" + Section(1, SampleJob("A")) +
                        Section(2, SampleJob("B")) + Section(3, SampleJob("C")));
    // The name of the fixture's own database file, which the child opens and the parent opens
    // again afterwards.
    const std::string db = Path("store.db");
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process. files_ was built on this store, so the rest of the test must not use it.
    store_.reset();

    // In the middle of the second job: the first one and its jobno are already written.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // Every way through this block ends in _exit, or the child would go on into the rest of the
    // test. The codes tell the cases apart: 0 for ending at the planned write, 2 for a store that
    // did not open, 3 for an import that ran to its end.
    if (child == 0) {
        auto opened = SqliteStore::Open(db);
        if (!opened)
            ::_exit(2);
        // Each imported job takes 22 writes, its 21 values and the new jobno, so write 32 is the
        // tenth value of the second job.
        DyingStore dying(*opened.store, 22 + 10);
        VirtualTime time(kStart);
        ScriptedDialogs dialogs;
        MainWindows windows;
        JobFiles(dying, time, dialogs, windows).ImportJobs(file);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the import did not reach the write it should die at";

    // Opened afresh, so the checks see what is in the database file and not what a connection had
    // in memory.
    store_ = OpenStore("store.db");
    ASSERT_NE(store_, nullptr);
    // The child had already written a count of 3. Reading 2 shows that the whole import is one
    // transaction, not one per job.
    EXPECT_EQ(Jobno(), "2");
    EXPECT_FALSE(store_->KeyExists(LM, keys::JobKey(3)));
    EXPECT_EQ(Job(2), SampleJob("Two"));
}

TEST_F(JobFilesTest, ImportCommandAppendsTheChosenFile)
{
    const std::string file = Path("one.job");
    WriteFile(file, "[tessaril_jobs]\r\nsaved=1\r\n" + Section(1, SampleJob("Chosen")));
    dialogs_.QueueFile(file);

    // Goes through the dialog, unlike the direct ImportJobs calls above. The table starts out
    // empty, so the file's job becomes job 1.
    files_->ImportCommand();

    EXPECT_EQ(Jobno(), "1");
    EXPECT_EQ(Job(1), SampleJob("Chosen"));
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
}

} // namespace
} // namespace tessaril
