// Job files: jobs copied between installations, or set aside, as INI text with the extension
// ".job". Section "tessaril_jobs" holds "saved", the number of jobs in the file; section "job<k>"
// holds the 21 values of the k-th job in the file, named and ordered as in the job table, each
// exactly as it is stored. A job's place in the file is its place among the jobs exported, not
// its job number; an imported job takes the next free number of the receiving table.
//
// User-interface thread only. Nothing here pauses, so no scheduler pass runs in the middle of an
// export or an import.
#pragma once

#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <string>
#include <string_view>

namespace tessaril
{

class JobFiles
{
public:
    JobFiles(Store& store, Clock& clock, Dialogs& dialogs, MainWindows& windows);

    // Writes one key of an INI file. On failure the user is told, with the platform's error
    // number, and false is returned.
    bool WriteIniValue(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view value);
    // One key's value, trimmed, one pair of quotes removed, at most 254 characters; fallback
    // when the key is missing or empty.
    std::string ReadIniValue(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view fallback);

    // Writes job n as section "job<k>" and sets "saved" to k, so that the last job written
    // decides how many the file offers. A job missing from the table is written as what its
    // missing values mean. False without writing for an empty file name or a zero k or n.
    bool ExportJobs(const std::string& file, long long k, long long n);

    // Appends every job of the file to the table, all in one store transaction, and asks for
    // the job calendar to be rebuilt. A file without a positive "saved" is refused with a box
    // and changes nothing. Jobs the file counts but does not hold come in as what their missing
    // values mean.
    bool ImportJobs(const std::string& file);

    // The Jobs window's "E&xport selected job(s) to file" (Ctrl+X): the selected jobs of the job
    // list, in list order, into a file the user names.
    void ExportCommand();
    // The Jobs window's "Import job(s) from file" (Ctrl+I): every job of a file the user picks.
    void ImportCommand();

private:
    struct PendingFile;

    // A job file's text, read once, changed key by key in memory and written back once: a file
    // replaced safely once per key would take seconds for a hundred jobs, time in which the
    // scheduler does not run. The resulting file and the boxes are those of one write per key.
    PendingFile OpenPending(const std::string& file);
    void WritePending(PendingFile& pending, std::string_view section, std::string_view key,
                      std::string_view value);
    void FlushPending(PendingFile& pending);
    void ExportInto(PendingFile& pending, long long k, long long n);

    void ShowWriteError(int error_number);

    Store& store_;
    Clock& clock_;
    Dialogs& dialogs_;
    MainWindows& windows_;
};

} // namespace tessaril
