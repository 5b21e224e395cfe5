// A file's length and tags as the file itself tells them, read with TagLib. A build without
// TagLib (the Windows build) knows nothing from files.
#pragma once

#include "sim/SimulatedPlayer.hxx"

#include <optional>
#include <string>

namespace tessaril::rehearse
{

// Nothing when the build has no TagLib, the file is missing, is not audio TagLib knows, or
// tells no length.
std::optional<SimulatedPlayer::FileFacts> ReadFileTags(const std::string& path);

bool FileTagsAvailable();

} // namespace tessaril::rehearse
