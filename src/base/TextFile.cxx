#include "base/TextFile.hxx"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaril
{

namespace
{

std::function<bool(ReplaceStep)>& StepHook()
{
    static std::function<bool(ReplaceStep)> hook;
    return hook;
}

bool StepPasses(ReplaceStep step)
{
    const auto& hook = StepHook();
    return !hook || hook(step);
}

// Our paths are UTF-8 on every platform; the wide-character file functions of Windows need
// them decoded, which a path built from char8_t text does.
std::filesystem::path FsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The names of new files beside the target differ by process and by call, so two writers
// never share one and a crashed writer's leftover never blocks the next.
std::atomic<unsigned> temp_counter{0};

#ifndef _WIN32

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int ReplaceContents(const std::string& path, std::string_view text)
{
    if (path.empty())
        return ENOENT;

    struct stat old_stat {
    };
    const bool replaces_file = ::stat(path.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);
    // A rename would replace a file we may not write to; writing it in place would have failed.
    if (replaces_file && ::access(path.c_str(), W_OK) != 0)
        return errno;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    auto abandon = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        return error;
    };

    // A log or list the user made readable to others stays so; a new file gets the umask.
    if (replaces_file)
        (void)::fchmod(fd, old_stat.st_mode & 07777);

    if (!WriteAll(fd, text))
        return abandon(errno);
    if (!StepPasses(ReplaceStep::Written))
        return abandon(EIO);
    if (::fsync(fd) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (!StepPasses(ReplaceStep::Flushed))
        return abandon(EIO);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return abandon(errno);

    // The new contents are in place; making the rename itself durable is best effort, since
    // some file systems cannot flush a folder.
    (void)StepPasses(ReplaceStep::Renamed);
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
}

#else

int ReplaceContents(const std::string& path, std::string_view text)
{
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    const std::wstring target = FsPath(path).wstring();

    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(temp_counter++);
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return static_cast<int>(::GetLastError());
    }
    if (file == INVALID_HANDLE_VALUE)
        return ERROR_FILE_EXISTS;

    auto abandon = [&](DWORD error) {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        ::DeleteFileW(temp.c_str());
        return static_cast<int>(error);
    };

    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, text.data(), chunk, &written, nullptr))
            return abandon(::GetLastError());
        if (written == 0)
            return abandon(ERROR_WRITE_FAULT);
        text.remove_prefix(written);
    }
    if (!StepPasses(ReplaceStep::Written))
        return abandon(ERROR_WRITE_FAULT);
    if (!::FlushFileBuffers(file))
        return abandon(::GetLastError());
    const BOOL closed = ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed)
        return abandon(::GetLastError());
    if (!StepPasses(ReplaceStep::Flushed))
        return abandon(ERROR_WRITE_FAULT);
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return abandon(::GetLastError());
    (void)StepPasses(ReplaceStep::Renamed);
    return 0;
}

#endif

} // namespace

std::size_t LineEndAt(std::string_view text, std::size_t at, bool lone_lf_ends_line)
{
    if (at >= text.size())
        return 0;
    if (text[at] == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (text[at] == '\n' && lone_lf_ends_line)
        return 1;
    return 0;
}

namespace
{

// Calls line (text) for each line of the text, without its end, as SplitLines gives them.
// The line ends are found by a search for each kind, so that a long text is scanned at the
// speed of memchr rather than a character at a time.
template <typename Line> void ForEachLine(std::string_view text, bool lone_lf_ends_line, Line line)
{
    constexpr auto npos = std::string_view::npos;
    std::size_t start = 0;
    std::size_t cr = text.find('\r');
    std::size_t lf = lone_lf_ends_line ? text.find('\n') : npos;
    for (std::size_t at = std::min(cr, lf); at != npos; at = std::min(cr, lf)) {
        line(text.substr(start, at - start));
        start = at + LineEndAt(text, at, lone_lf_ends_line);
        if (cr < start)
            cr = text.find('\r', start);
        if (lf < start)
            lf = text.find('\n', start);
    }
    if (start < text.size())
        line(text.substr(start));
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text, bool lone_lf_ends_line)
{
    std::vector<std::string> lines;
    ForEachLine(text, lone_lf_ends_line, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<std::string> ReadFileText(const std::string& path)
{
    try {
        std::ifstream in(FsPath(path), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string text;
        char buffer[1 << 16];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (!in)
                break;
        }
        if (in.bad())
            return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path)
{
    auto text = ReadFileText(path);
    if (!text)
        return std::nullopt;
    return SplitLines(*text);
}

bool AppendLine(const std::string& path, std::string_view line)
{
    try {
        std::ofstream out(FsPath(path), std::ios::binary | std::ios::app);
        if (!out)
            return false;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
        out.close();
        return !out.fail();
    } catch (...) {
        return false;
    }
}

bool AppendWholeLine(const std::string& path, std::string_view line)
{
    std::error_code error;
    const std::filesystem::path fs_path = FsPath(path);
    const bool existed = std::filesystem::exists(fs_path, error);
    const std::uintmax_t length = existed ? std::filesystem::file_size(fs_path, error) : 0;
    // Without the length there is nothing to cut back to: better no line than half of one.
    if (error)
        return false;

    std::string whole;
    whole.reserve(line.size() + 2);
    whole.append(line);
    whole.append("\r\n");
    bool written = false;
    try {
        // One buffer of the whole line, flushed at once: the stream hands it to the system in
        // one write, and reports a short one as a failure.
        std::ofstream out;
        out.rdbuf()->pubsetbuf(nullptr, 0);
        out.open(fs_path, std::ios::binary | std::ios::app);
        if (!out)
            return false;
        out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
        out.flush();
        written = out.good();
        out.close();
        written = written && !out.fail();
    } catch (...) {
        written = false;
    }
    if (written)
        return true;
    // What part of the line reached the file goes again, so that the next line starts a line.
    if (existed)
        std::filesystem::resize_file(fs_path, length, error);
    else
        std::filesystem::remove(fs_path, error);
    return false;
}

bool ReplaceFileContents(const std::string& path, std::string_view text, int* error_number)
{
    int error = 0;
    try {
        error = ReplaceContents(path, text);
    } catch (...) {
        error = ENOMEM;
    }
    if (error != 0 && error_number != nullptr)
        *error_number = error;
    return error == 0;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    return ReplaceFileContents(path, JoinLines(lines));
}

bool DropFirstLine(const std::string& path)
{
    const auto text = ReadFileText(path);
    if (!text)
        return false;
    const std::string_view all(*text);
    std::size_t at = 0;
    while (at < all.size() && LineEndAt(all, at) == 0)
        ++at;
    const std::string_view rest = all.substr(std::min(all.size(), at + LineEndAt(all, at)));
    // Every later line ended with CR LF, as JoinLines (SplitLines (rest)) gives them, in one
    // pass: a trimmed log is rewritten at every event, a megabyte and more of it.
    std::string later;
    later.reserve(rest.size() + 2);
    ForEachLine(rest, kLoneLineFeedEndsLine, [&](std::string_view line) {
        later += line;
        later += "\r\n";
    });
    return ReplaceFileContents(path, later);
}

void SetReplaceStepHook(std::function<bool(ReplaceStep)> hook)
{
    StepHook() = std::move(hook);
}

} // namespace tessaril
