// Our texts are UTF-8; the Windows functions we call take UTF-16. Invalid UTF-8 (a name read
// from a file written in the system's 8-bit character set) is taken in that character set,
// which is what it was written in, so no text is ever dropped on the way.
#pragma once

#include <string>
#include <string_view>

namespace tessaril
{

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The text in the ANSI code page, one byte per character; '?' for what that page lacks.
std::string AnsiFromUtf8(std::string_view utf8);

} // namespace tessaril
