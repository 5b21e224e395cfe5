#include "jobs/JobFiles.hxx"

#include "base/IniFile.hxx"
#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tessaril
{

namespace
{

constexpr std::string_view kListSection = "tessaril_jobs";
constexpr std::string_view kSaved = "saved";
constexpr long long kLargestJobNumber = 32767;

std::string JobSection(long long k)
{
    return "job" + std::to_string(k);
}

} // namespace

JobFiles::JobFiles(Store& store, Clock& clock, Dialogs& dialogs, MainWindows& windows)
    : store_(store), clock_(clock), dialogs_(dialogs), windows_(windows)
{
}

struct JobFiles::PendingFile {
    std::string path;
    std::string text;
    // Set when the file is there but cannot be read: no key may then be written to it.
    int read_error = 0;
    // Keys taken into the text, each of which fails on its own when the file cannot be written.
    std::size_t keys = 0;
};

void JobFiles::ShowWriteError(int error_number)
{
    dialogs_.MessageBox("Error writing to .ini file: " + std::to_string(error_number), "Tessaril",
                        BoxIcon::None, BoxButtons::Ok);
}

JobFiles::PendingFile JobFiles::OpenPending(const std::string& file)
{
    PendingFile pending;
    pending.path = file;
    if (auto text = ReadFileText(file)) {
        pending.text = std::move(*text);
    } else {
        // Only a missing file may be started afresh; one we cannot read must not be replaced.
        std::error_code ec;
        const bool exists = std::filesystem::exists(std::u8string(file.begin(), file.end()), ec);
        if (exists || ec)
            pending.read_error = EACCES;
    }
    return pending;
}

void JobFiles::WritePending(PendingFile& pending, std::string_view section, std::string_view key,
                            std::string_view value)
{
    int error = 0;
    if (pending.read_error != 0) {
        ShowWriteError(pending.read_error);
    } else if (!WriteIniText(pending.text, section, key, value, &error)) {
        ShowWriteError(error);
    } else {
        ++pending.keys;
    }
}

void JobFiles::FlushPending(PendingFile& pending)
{
    if (pending.keys == 0)
        return;
    int error = 0;
    if (!ReplaceFileContents(pending.path, pending.text, &error)) {
        for (std::size_t i = 0; i < pending.keys; ++i)
            ShowWriteError(error);
    }
    pending.keys = 0;
}

void JobFiles::ExportInto(PendingFile& pending, long long k, long long n)
{
    const JobRecord record = ReadJobRecord(store_, n, clock_);
    const std::string section = JobSection(k);
    // Every key on its own: a key the file refuses is reported and the others still go in.
    WritePending(pending, kListSection, kSaved, std::to_string(k));
    for (const JobValue& v : kJobValues)
        WritePending(pending, section, v.name, record.*v.member);
}

bool JobFiles::WriteIniValue(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view value)
{
    int error = 0;
    if (tessaril::WriteIniValue(file, section, key, value, &error))
        return true;
    ShowWriteError(error);
    return false;
}

std::string JobFiles::ReadIniValue(const std::string& file, std::string_view section,
                                   std::string_view key, std::string_view fallback)
{
    return tessaril::ReadIniValue(file, section, key, fallback);
}

bool JobFiles::ExportJobs(const std::string& file, long long k, long long n)
{
    if (file.empty() || k == 0 || n == 0)
        return false;
    PendingFile pending = OpenPending(file);
    ExportInto(pending, k, n);
    FlushPending(pending);
    return true;
}

bool JobFiles::ImportJobs(const std::string& file)
{
    if (file.empty())
        return false;
    // Read once: every key is looked up in the same text.
    const std::string text = ReadFileText(file).value_or("");
    const long long saved = LeadingInteger(ReadIniText(text, kListSection, kSaved, "0"));
    // Job numbers are 16-bit where jobs are run, so a file that would number a job past
    // 32767 cannot be meant; importing its default jobs one by one would also hold the
    // scheduler for hours.
    if (saved <= 0 || saved > kLargestJobNumber - JobCount(store_)) {
        dialogs_.MessageBox("This file contains no Tessaril jobs. If this is a *.JOB file, it may "
                            "be corrupt.",
                            "Import job(s)", BoxIcon::Critical, BoxButtons::Ok);
        return false;
    }

    // One moment for the whole file, so every job that lacks its date and time gets the same.
    const DateTime now = clock_.Now();
    {
        // All jobs land together or not at all: a crash in the middle leaves the table as it was.
        Transaction transaction(store_);
        for (long long i = 1; i <= saved; ++i) {
            const std::string section = JobSection(i);
            const JobRecord fallbacks = JobRecord::Fallbacks(i, now);
            JobRecord record;
            for (const JobValue& v : kJobValues)
                record.*v.member = ReadIniText(text, section, v.name, fallbacks.*v.member);
            const long long n = JobCount(store_) + 1;
            WriteJobRecord(store_, n, record);
            store_.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno,
                              std::to_string(n));
        }
        transaction.Commit();
    }

    dialogs_.MessageBox("Succesfully added " + std::to_string(saved) + " job(s) to Tessaril",
                        "Import job(s)", BoxIcon::Information, BoxButtons::Ok);
    RequestReload(windows_);
    return true;
}

void JobFiles::ExportCommand()
{
    JobsWindowState& jobs = windows_.jobs;
    const std::vector<int> selected = jobs.List1.SelectedIndexes();
    if (selected.empty()) {
        dialogs_.MessageBox("You must select at least one job.", "Export Job(s)",
                            BoxIcon::Information, BoxButtons::Ok);
        return;
    }

    const std::string file =
        dialogs_.ChooseFile(jobs.Name(), FileMode::Save, "Choose a name for your job file...", "",
                            {{"Tessaril Job Files (*.job)", "*.job"}, {"All Files (*.*)", "*.*"}},
                            CurrentFolder(), "job");
    if (file.empty())
        return;

    jobs.lblwait_geometry.left = JobsWindowState::kBusyNoticeLeft;
    jobs.lblwait_geometry.top = JobsWindowState::kBusyNoticeTop;
    jobs.lblwait.SetText("Exporting jobs ...");
    jobs.lblwait.SetVisible(true);

    PendingFile pending = OpenPending(file);
    long long k = 1;
    for (const int p : selected) {
        ExportInto(pending, k, static_cast<long long>(p) + 1);
        ++k;
    }
    FlushPending(pending);

    jobs.lblwait.SetVisible(false);
    dialogs_.MessageBox("Exported " + std::to_string(k - 1) + " job(s) to the file : " + file,
                        "Export Job(s)", BoxIcon::Information, BoxButtons::Ok);
}

void JobFiles::ImportCommand()
{
    const std::string file = dialogs_.ChooseFile(
        windows_.jobs.Name(), FileMode::Open, "Choose a jo file to load...", "",
        {{"Tessaril Job Files (*.job)", "*.job;*.m3u"}, {"All Files (*.*)", "*.*"}},
        CurrentFolder(), "job");
    if (file.empty())
        return;
    ImportJobs(file);
}

} // namespace tessaril
