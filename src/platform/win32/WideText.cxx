/*
 * Converts between UTF-8, UTF-16 and the system's ANSI code page, with UTF-16 as the middle step.
 * Decode and Encode each call Windows twice, first for the size and then for the text, and return
 * an empty string on failure.
 */
#include "platform/win32/WideText.hxx"

#include <windows.h>

namespace tessaril
{

namespace
{

std::wstring Decode(UINT code_page, DWORD flags, std::string_view text)
{
    // The explicit length means no terminator is needed in the input or counted in the result.
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(code_page, flags, text.data(), length, wide.data(), size);
    return wide;
}

std::string Encode(UINT code_page, std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

std::wstring WideFromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    // A lone byte E9 is not valid UTF-8, so the strict pass yields nothing and the ANSI code page
    // decides.
    if (wide.empty())
        wide = Decode(CP_ACP, 0, utf8);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide)
{
    return Encode(CP_UTF8, wide);
}

std::string AnsiFromUtf8(std::string_view utf8)
{
    return Encode(CP_ACP, WideFromUtf8(utf8));
}

} // namespace tessaril
