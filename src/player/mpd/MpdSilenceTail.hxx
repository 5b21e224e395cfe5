// The silence MPD keeps queued behind the end of the list, where its outputs hold audio
// (MpdEndOfList.hxx says why): which of the queue's entries are pieces of silence, how many
// more are wanted, the files they play, the song that was on air before them and what the
// player shows while they play. It decides; MpdPlayer sends what it decides to MPD.
#pragma once

#include "player/mpd/MpdStatus.hxx"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct mpd_connection;

namespace tessaril
{

class MpdSilenceTail
{
public:
    using Clock = MpdStatus::Clock;

    // How long after MPD has handed the end of the queue to an output that holds audio the
    // player still reads as playing, for the output to play it out.
    static constexpr long kEndOfQueueMs = 2000;
    // Pieces kept queued behind a song with nothing after it: enough to outlast a pass of the
    // slow tick (500 ms) before more are added.
    static constexpr int kAhead = 8;
    // How long before the end of a song the piece goes in behind it: longer than any output's
    // buffer, and than a pass of the slow tick.
    static constexpr long kGuardMs = 3000;

    // The folder the pieces are played from, with a trailing separator. Its path goes to MPD
    // with every piece: a folder whose name would break the command goes without silence.
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return folder_; }

    // Whether MPD's outputs hold audio, once MPD has told.
    bool OutputsKnown() const { return outputs_known_; }
    void ForgetOutputs() { outputs_known_ = false; }
    void SetOutputsHoldAudio(bool holds);
    // This MPD cannot play the files (or they cannot be written): it goes without.
    void Refuse() { refused_ = true; }
    // Whether the end of the queue is kept in silence at all.
    bool Use() const { return outputs_hold_audio_ && !refused_; }

    bool IsSilenceUri(const std::string& uri) const;
    bool IsSilence(const MpdStatus& s) const { return s.has_song && IsSilenceUri(s.uri); }
    static bool IsSilenceId(const MpdStatus& s, int id);
    // The pieces queued behind what is on air.
    static int Queued(const MpdStatus& s);
    // How many more are wanted behind the last song.
    static int Missing(const MpdStatus& s) { return kAhead - Queued(s); }
    // The silence queued behind what is on air, last first; keep_next leaves out the piece that
    // comes next.
    static std::vector<int> Ids(const MpdStatus& s, bool keep_next);

    // The file of silence for the audio on air, written when missing; "" when there is none
    // (and then, when it could not be written, no silence any more).
    std::string FileFor(const MpdStatus& s);
    // Queues that many pieces of the file, in a command list begun; nothing without a file.
    static bool SendPieces(mpd_connection* c, int pieces, const std::string& file);

    // The song on air before the silence, with the number its title shows, and the moment the
    // silence behind it began to play.
    void Remember(const MpdStatus& s, int number);
    const std::optional<MpdStatus>& LastSong() const { return last_song_; }
    void ForgetSong() { last_song_.reset(); }
    void ResetTail() { since_.reset(); }
    // Nothing to follow any more: the song and the moment both go.
    void Forget();
    // The end of the queue has played out: kEndOfQueueMs since the silence began. The first
    // form starts the count at the silence in s when it has not begun.
    bool PlayedOut() const;
    bool PlayedOut(const MpdStatus& s);

    // The piece put behind the song on air in front of what follows it; -1 for none.
    int Guard() const { return guard_id_; }
    void SetGuard(int id) { guard_id_ = id; }

    // What the queries report while silence plays at the end of the queue: the song before it
    // at its end (still coming out of the output), or a stop when none was ours.
    const MpdStatus& Shown(const MpdStatus& status);

private:
    bool outputs_hold_audio_ = false;
    bool outputs_known_ = false;
    bool refused_ = false;
    std::string folder_;
    std::set<std::string> written_; // files of silence known to be there
    std::optional<MpdStatus> last_song_;
    std::optional<Clock::time_point> since_;
    int guard_id_ = -1;
    MpdStatus shown_;
};

} // namespace tessaril
