#include "platform/FileSystem.hxx"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace tessaril
{

namespace
{

// Our texts are UTF-8. A path that is not (one read from a list file written in the system's
// 8-bit character set) is taken in that character set instead, which is what it was written in.
std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    UINT code_page = CP_UTF8;
    int size =
        ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) {
        code_page = CP_ACP;
        size = ::MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
        if (size <= 0)
            return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(code_page, code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                          length, wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return true; // not a path we can even convert: some other failure, not a missing file
    // Reading the attributes reads the modification time: the existence test. A file we may
    // not read, or a path that fails for another reason, still counts as there.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return true;
    const DWORD error = ::GetLastError();
    ::SetLastError(ERROR_SUCCESS);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: // a drive letter with no drive behind it
    case ERROR_NOT_READY:     // a drive without its medium
    case ERROR_DEV_NOT_EXIST: // a device that was removed
    case ERROR_BAD_NETPATH:   // a server that is not there
    case ERROR_BAD_NET_NAME:  // a share that is not there
        return false;
    default:
        return true;
    }
}

std::string CurrentFolder()
{
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring wide;
    while (size > 0) {
        wide.assign(size, L'\0');
        const DWORD written = ::GetCurrentDirectoryW(size, wide.data());
        if (written == 0) {
            size = 0;
        } else if (written < size) {
            wide.resize(written);
            break;
        } else {
            size = written; // the folder changed in between and got longer
        }
    }
    std::string folder = size > 0 ? Narrow(wide) : std::string();
    if (folder.empty() || folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return folder;
}

} // namespace tessaril
