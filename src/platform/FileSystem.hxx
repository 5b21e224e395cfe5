// The file system questions every part asks.
#pragma once

#include <string>

namespace tessaril {

// False only when the file, its folder or its device is not there; true when the file's
// modification time can be read and on any other failure (a file we may not read still exists).
bool FileExists(const std::string& path);

// The platform's path separator: '\\' on Windows, '/' elsewhere.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The process's current folder, with a trailing separator.
std::string CurrentFolder();

} // namespace tessaril
