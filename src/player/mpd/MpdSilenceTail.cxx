/*
 * Works from one MpdStatus snapshot at a time, telling silence from songs by the folder prefix or
 * by the ids ReadStatus collected. A file that cannot be written sets refused_, which turns Use()
 * off until SetFolder is called again. The remembered song and the start of the silence outlast
 * single snapshots, and Shown and PlayedOut build on them.
 */
#include "player/mpd/MpdSilenceTail.hxx"

#include "base/Text.hxx"
#include "player/mpd/MpdEndOfList.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace tessaril
{

void MpdSilenceTail::SetFolder(const std::string& folder)
{
    folder_ = folder;
    refused_ = HasControlCharacter(folder_);
    written_.clear();
}

void MpdSilenceTail::SetOutputsHoldAudio(bool holds)
{
    outputs_hold_audio_ = holds;
    outputs_known_ = true;
}

bool MpdSilenceTail::IsSilenceUri(const std::string& uri) const
{
    // An empty folder must match nothing, since an empty prefix would make every song silence.
    return !folder_.empty() && uri.compare(0, folder_.size(), folder_) == 0;
}

bool MpdSilenceTail::IsSilenceId(const MpdStatus& s, int id)
{
    for (const auto& piece : s.silence)
        if (piece.first == id)
            return true;
    return false;
}

// The piece on air is not counted: with two more behind it this gives 2, and Missing then asks for
// 6.
int MpdSilenceTail::Queued(const MpdStatus& s)
{
    int queued = 0;
    for (const auto& piece : s.silence)
        queued += piece.first != s.song_id ? 1 : 0;
    return queued;
}

std::vector<int> MpdSilenceTail::Ids(const MpdStatus& s, bool keep_next)
{
    std::vector<int> ids;
    // Last first: the player thread is told of a new next song at most once.
    auto pieces = s.silence;
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& piece : pieces)
        if (piece.first != s.song_id && !(keep_next && piece.first == s.next_id))
            ids.push_back(piece.first);
    return ids;
}

std::string MpdSilenceTail::FileFor(const MpdStatus& s)
{
    const auto name = SilenceFileName(s.audio);
    if (!name)
        return {};
    const std::string path = folder_ + *name;
    if (written_.count(path) != 0)
        return path;
    if ((::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) ||
        !EnsureSilenceFile(path, s.audio, kSilencePieceMs)) {
        refused_ = true;
        return {};
    }
    written_.insert(path);
    return path;
}

bool MpdSilenceTail::SendPieces(mpd_connection* c, int pieces, const std::string& file)
{
    // Missing can be zero or less, so having no file is a failure only when pieces were wanted.
    if (file.empty())
        return pieces <= 0;
    for (int i = 0; i < pieces; ++i)
        if (!mpd_send_add_id(c, file.c_str()))
            return false;
    return true;
}

void MpdSilenceTail::Remember(const MpdStatus& s, int number)
{
    last_song_ = s;
    last_song_->number = number;
}

void MpdSilenceTail::Forget()
{
    since_.reset();
    last_song_.reset();
}

bool MpdSilenceTail::PlayedOut() const
{
    return since_ && Clock::now() - *since_ >= std::chrono::milliseconds(kEndOfQueueMs);
}

bool MpdSilenceTail::PlayedOut(const MpdStatus& s)
{
    // Elapsed time starts over with each piece, so the start is fixed once and kept until reset.
    // With 1500 ms elapsed at that first read, 500 of the 2000 ms remain.
    if (!since_)
        since_ = s.read_at - std::chrono::milliseconds(s.elapsed_ms);
    return PlayedOut();
}

// A remembered song of 180000 ms is shown at 180000; one of unknown length keeps the elapsed time
// it was remembered with. The next call overwrites the object returned.
const MpdStatus& MpdSilenceTail::Shown(const MpdStatus& status)
{
    shown_ = last_song_ ? *last_song_ : MpdStatus{};
    shown_.answered = true;
    shown_.state = last_song_ ? status.state : 0;
    shown_.elapsed_ms =
        last_song_ && last_song_->duration_ms > 0 ? last_song_->duration_ms : shown_.elapsed_ms;
    shown_.read_at = status.read_at;
    shown_.queue_length = status.queue_length;
    shown_.silence = status.silence;
    shown_.random = status.random;
    shown_.repeat = status.repeat;
    return shown_;
}

} // namespace tessaril
