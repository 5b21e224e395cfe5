#include "rehearse/FileTags.hxx"

#ifdef TESSARIL_HAVE_TAGLIB
#include <audioproperties.h>
#include <fileref.h>
#include <tag.h>
#endif

namespace tessaril::rehearse
{

#ifdef TESSARIL_HAVE_TAGLIB

std::optional<SimulatedPlayer::FileFacts> ReadFileTags(const std::string& path)
{
    // TagLib reports what it cannot read by its results, but a library may still throw (out
    // of memory on a huge broken file): nothing leaves here but an answer.
    try {
        const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull() || file.audioProperties() == nullptr)
            return std::nullopt;
        const int ms = file.audioProperties()->lengthInMilliseconds();
        if (ms <= 0)
            return std::nullopt;
        SimulatedPlayer::FileFacts facts;
        facts.seconds = ms / 1000.0;
        if (const TagLib::Tag* tag = file.tag()) {
            facts.artist = tag->artist().to8Bit(true);
            facts.title = tag->title().to8Bit(true);
        }
        return facts;
    } catch (...) {
        return std::nullopt;
    }
}

bool FileTagsAvailable()
{
    return true;
}

#else

std::optional<SimulatedPlayer::FileFacts> ReadFileTags(const std::string&)
{
    return std::nullopt;
}

bool FileTagsAvailable()
{
    return false;
}

#endif

} // namespace tessaril::rehearse
