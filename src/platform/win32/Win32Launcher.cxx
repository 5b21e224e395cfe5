/*
 * Starts a program as its own process. Launch has CommandLine build one line from the UTF-8 path
 * and arguments, each part added by AppendArgument, and gives it to CreateProcessW with the file
 * path and the folder FolderOf cuts from it. Nothing is kept between calls.
 */
#include "platform/win32/Win32Launcher.hxx"

#include "platform/win32/WideText.hxx"

#include <windows.h>

namespace tessaril
{

namespace
{

// Quoted only when it must be; backslashes doubled only where a quote follows them.
void AppendArgument(std::wstring& line, const std::wstring& arg)
{
    if (!line.empty())
        line += L' ';
    // An empty argument goes on to be quoted and becomes "", as it would otherwise vanish from the
    // line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three, two for itself and one to escape the quote;
        // before another character it stays one.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring FolderOf(const std::wstring& path)
{
    // The slash stays: C:\a.exe gives C:\, while a bare C: would mean the current folder of that
    // drive.
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

std::wstring Win32Launcher::CommandLine(const std::string& program,
                                        const std::vector<std::string>& args)
{
    std::wstring line;
    AppendArgument(line, WideFromUtf8(program));
    for (const auto& arg : args)
        AppendArgument(line, WideFromUtf8(arg));
    return line;
}

bool Win32Launcher::Launch(const std::string& program, const std::vector<std::string>& args,
                           bool minimized)
{
    const std::wstring file = WideFromUtf8(program);
    if (file.empty())
        return false;
    // Not const: CreateProcessW may write into this buffer.
    std::wstring line = CommandLine(program, args);
    const std::wstring folder = FolderOf(file);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Without this flag wShowWindow is ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    PROCESS_INFORMATION process{};
    // No handles inherited: the player must not keep our files open after we end.
    if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

} // namespace tessaril
