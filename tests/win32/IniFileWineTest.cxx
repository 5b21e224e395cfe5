// Our INI module against Windows' own profile functions (Wine's when cross-compiled): job files
// and winamp.ini read and written by either must come out the same.
#include "base/IniFile.hxx"

#include "StandInWorld.hxx"
#include "platform/win32/WideText.hxx"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tessaril
{
namespace
{

using namespace win32test;

// The temporary stream is closed at the end of the statement, before a profile function opens the
// file. Binary mode keeps the line ends exactly as given.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Also binary, so that a difference between LF and CR LF is not hidden from the comparisons.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the program's INI procedures make of the profile function: an empty answer (a key
// without a value, or none at all) gives the caller's fallback.
std::string WindowsRead(const std::filesystem::path& path, const std::string& section,
                        const std::string& key, const std::string& fallback)
{
    // The terminator takes one of the 255 places, so a value longer than 254 characters comes back
    // cut.
    wchar_t value[255] = {};
    const std::wstring wide_section = WideFromUtf8(section);
    const std::wstring wide_key = WideFromUtf8(key);
    const std::wstring wide_fallback = WideFromUtf8(fallback);
    const DWORD length = ::GetPrivateProfileStringW(
        wide_section.c_str(), wide_key.c_str(), wide_fallback.c_str(), value, 255, path.c_str());
    // The length leaves out the terminator, and 0 means an empty answer. For "empty=" with the
    // fallback "fallback", Windows returns 0 characters and the caller gets "fallback".
    if (length == 0)
        return fallback;
    return Utf8FromWide(std::wstring(value, length));
}

bool WindowsWrite(const std::filesystem::path& path, const std::string& section,
                  const std::string& key, const std::string& value)
{
    const std::wstring wide_section = WideFromUtf8(section);
    const std::wstring wide_key = WideFromUtf8(key);
    const std::wstring wide_value = WideFromUtf8(value);
    // The outcome is kept before the flushing call below, whose own result says nothing about this
    // write.
    const bool written = ::WritePrivateProfileStringW(wide_section.c_str(), wide_key.c_str(),
                                                      wide_value.c_str(), path.c_str()) != 0;
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()); // flush Wine's cache
    return written;
}

// Holds the forms on which two INI readers could differ: blanks around names and values, paired
// and unpaired quotes, further equals signs, an empty value, a key behind a semicolon, and a later
// section whose name differs from an earlier one only in letter case.
constexpr char kJobFile[] = "[tessaril_jobs]\r\n"
                            "jobno=2\r\n"
                            "\r\n"
                            "[Job1]\r\n"
                            "jobname=  Morning show  \r\n"
                            "jobfile=\"C:\\Music\\Intro one.mp3\"\r\n"
                            "jobtime = 06:00:00\r\n"
                            "quoted='  spaced  '\r\n"
                            "half=\"open\r\n"
                            "equals=a=b=c\r\n"
                            "empty=\r\n"
                            ";jobloop=yes\r\n"
                            "\r\n"
                            "[Job2]\r\n"
                            "jobname=News\r\n"
                            "[job1]\r\n"
                            "jobname=second section of that name\r\n";

// Unlike the job file, this one has bare LF line ends.
constexpr char kWinampIni[] = "[Winamp]\nautoscrollname=3\nskin=Base\n[Plugins]\nout=wave\n";

TEST(IniFileWineTest, ReadsAsWindowsDoes)
{
    TempFolder temp;
    const auto jobs = temp.path() / L"jobs.job";
    const auto winamp = temp.path() / L"winamp.ini";
    WriteFile(jobs, kJobFile);
    WriteFile(winamp, kWinampIni);

    static constexpr struct {
        // Picks the file that the case reads: winamp.ini if true, otherwise the job file.
        bool winamp_ini;
        const char* section;
        const char* key;
        const char* fallback;
    } cases[] = {
        {false, "tessaril_jobs", "jobno", "0"},
        {false, "TESSARIL_JOBS", "JobNo", "0"},
        {false, "Job1", "jobname", ""},
        {false, "job1", "jobfile", ""},
        {false, "Job1", "jobtime", ""},
        {false, "Job1", "quoted", ""},
        {false, "Job1", "half", ""},
        {false, "Job1", "equals", ""},
        {false, "Job1", "empty", "fallback"},
        {false, "Job1", "jobloop", "no"},
        {false, "Job1", "missing", "fb"},
        {false, "Job3", "jobname", "none"},
        {false, "Job2", "JOBNAME", ""},
        {true, "Winamp", "autoscrollname", "1"},
        {true, "winamp", "Skin", ""},
        {true, "plugins", "out", ""},
        {true, "Winamp", "out", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        const auto& path = c.winamp_ini ? winamp : jobs;
        const std::string utf8_path = Utf8FromWide(path.wstring());
        // No expected text is written down. The profile function's answer is the measure, so a
        // case needs only a question, and its fallback matters when the key is missing or empty.
        EXPECT_EQ(ReadIniValue(utf8_path, c.section, c.key, c.fallback),
                  WindowsRead(path, c.section, c.key, c.fallback));
    }
}

// Two files start out equal, one is changed by our module and the other by Windows, and the
// results are compared byte for byte. This covers where a new key or section goes and how an
// existing line is rewritten, not just the value.
TEST(IniFileWineTest, WritesIntoAnExistingFileAsWindowsDoes)
{
    static constexpr struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a key in place", "Winamp", "autoscrollname", "1"},
        {"a key in other letter case", "WINAMP", "AutoScrollName", "1"},
        {"a new key in the first section", "Winamp", "volume", "200"},
        {"a new key in the last section", "Plugins", "in", "mp3"},
        {"a new section", "Tessaril", "seen", "yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no earlier write can affect the outcome.
        TempFolder temp;
        const auto ours = temp.path() / L"ours.ini";
        const auto theirs = temp.path() / L"theirs.ini";
        WriteFile(ours, "[Winamp]\r\nautoscrollname=3\r\nskin=Base\r\n[Plugins]\r\nout=wave\r\n");
        // Copied from the first file, so that the two cannot start out different.
        WriteFile(theirs, FileText(ours));
        ASSERT_TRUE(WriteIniValue(Utf8FromWide(ours.wstring()), c.section, c.key, c.value));
        ASSERT_TRUE(WindowsWrite(theirs, c.section, c.key, c.value));
        EXPECT_EQ(FileText(ours), FileText(theirs));
        // And each reads what the other wrote.
        EXPECT_EQ(WindowsRead(ours, c.section, c.key, ""), c.value);
        EXPECT_EQ(ReadIniValue(Utf8FromWide(theirs.wstring()), c.section, c.key, ""), c.value);
        // The neighbours must survive the write: one key in the other section and one beside the
        // changed key.
        EXPECT_EQ(WindowsRead(ours, "Plugins", "out", ""), "wave");
        EXPECT_EQ(WindowsRead(ours, "Winamp", "skin", ""), "Base");
    }
}

// Nothing creates the file beforehand, so the write has to make the file, the section and the key.
// The fallback "x" differs from the written "0", so a read that found nothing could not pass.
TEST(IniFileWineTest, AMissingFileIsCreatedWithTheKey)
{
    TempFolder temp;
    const auto ours = temp.path() / L"new.job";
    ASSERT_TRUE(WriteIniValue(Utf8FromWide(ours.wstring()), "tessaril_jobs", "jobno", "0"));
    EXPECT_EQ(WindowsRead(ours, "tessaril_jobs", "jobno", "x"), "0");
}

} // namespace
} // namespace tessaril
