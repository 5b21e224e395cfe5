/*
 * Connects to MPD and carries the link from Down through Connecting to Up, driven by repeated
 * calls to Advance. For a local socket the raw descriptor and the partial greeting are kept
 * between calls, until a complete greeting line lets libmpdclient take the descriptor over. A host
 * name goes from Down to Up, or back to Down, within one call. Failures return the link to Down,
 * and next_attempt_ decides when Advance may try again.
 */
#include "player/mpd/MpdLink.hxx"

#include <mpd/async.h>
#include <mpd/client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessaril
{

namespace
{

constexpr auto kRetryPause = std::chrono::seconds(1);

bool IsLocal(const std::string& socket)
{
    return !socket.empty() && (socket[0] == '/' || socket[0] == '@');
}

// A local stream socket connected without waiting: the descriptor, or -1 when nobody listens
// there (or the listener's queue is full, which a daemon that does not accept leaves it).
int ConnectLocal(const std::string& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, which leaves room for the terminating zero of a path.
    if (socket.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    // A path counts its terminating zero and an abstract name does not, as every byte counted
    // there is part of the name. With a two-byte offset, "/run/mpd" gives 2 + 8 + 1 = 11 and
    // "@mpd" gives 2 + 4 = 6.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size());
    if (socket[0] == '@')
        address.sun_path[0] = '\0'; // an abstract name
    else
        ++length;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A hang-up or error also makes poll return above zero, so true can mean a closed socket. An
// interrupted wait starts again with the full ms.
bool WaitReadable(int fd, int ms)
{
    pollfd watched{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&watched, 1, ms)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

} // namespace

MpdLink::~MpdLink()
{
    Drop(true);
}

void MpdLink::Configure(const std::string& socket, unsigned timeout_ms)
{
    timeout_ms_ = std::max(1u, timeout_ms);
    if (socket != socket_) {
        Drop(true);
        // Drop leaves peer_ alone, so the last known process outlives a lost connection; only
        // another address makes it meaningless.
        peer_.reset();
        socket_ = socket;
    }
    if (connection_)
        mpd_connection_set_timeout(connection_, timeout_ms_);
}

void MpdLink::Drop(bool soon)
{
    if (connection_) {
        mpd_connection_free(connection_);
        connection_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    greeting_.clear();
    state_ = State::Down;
    // The clock's zero point is already past, so the next Advance finds an attempt due.
    next_attempt_ = soon ? Clock::time_point{} : Clock::now() + kRetryPause;
}

// Counts the pause from the attempt's start, not its failure: one that times out after 2000 ms was
// due again at 1000 ms, so the next Advance retries at once.
void MpdLink::Fail(bool soon)
{
    const auto started = attempt_started_;
    Drop(soon);
    if (!soon)
        next_attempt_ = started + kRetryPause;
}

void MpdLink::AllowAttemptNow()
{
    if (state_ == State::Down)
        next_attempt_ = Clock::time_point{};
}

bool MpdLink::Readable() const
{
    const int fd = connection_ ? mpd_connection_get_fd(connection_) : fd_;
    return fd >= 0 && WaitReadable(fd, 0);
}

MpdLink::State MpdLink::Advance(unsigned wait_ms)
{
    const auto now = Clock::now();
    bool started = false;
    if (state_ == State::Down && !socket_.empty() && now >= next_attempt_) {
        StartAttempt(now);
        started = true;
    }
    if (state_ == State::Connecting) {
        // Only the call that began the attempt waits; later ones just look at what has arrived.
        if (started && wait_ms > 0)
            WaitReadable(fd_, static_cast<int>(wait_ms));
        TakeGreeting();
        if (state_ == State::Connecting &&
            Clock::now() - attempt_started_ > std::chrono::milliseconds(timeout_ms_))
            Fail(false); // it took the connection but says nothing: not answering
    }
    return state_;
}

void MpdLink::StartAttempt(Clock::time_point now)
{
    ++attempts_;
    attempt_started_ = now;
    // Set before the outcome is known, so the early returns below leave the link Down with its
    // pause in place.
    next_attempt_ = now + kRetryPause;
    if (!IsLocal(socket_)) {
        const unsigned bound = std::min(timeout_ms_, 1000u);
        if (Adopt(mpd_connection_new(socket_.c_str(), 0, bound)))
            peer_.reset();
        return;
    }
    fd_ = ConnectLocal(socket_);
    if (fd_ < 0)
        return;
    if (auto peer = PeerOf(fd_))
        peer_ = peer;
    state_ = State::Connecting;
}

void MpdLink::TakeGreeting()
{
    char buffer[256];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            greeting_.append(buffer, static_cast<std::size_t>(got));
            // Bounds what a peer that never ends its line can make this buffer hold.
            if (greeting_.size() > 1024) {
                Fail(false);
                return;
            }
            continue;
        }
        if (got == 0) {
            Fail(false); // closed before it greeted: a daemon on its way out
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(false);
            return;
        }
        break;
    }
    const auto end = greeting_.find('\n');
    if (end == std::string::npos)
        return;
    // Nothing is sent before the greeting is answered, so it is all there is to read.
    const std::string line = greeting_.substr(0, end);
    // The newline must be the last byte received: found at index 13, it needs a greeting of
    // exactly 14 bytes.
    if (line.compare(0, 7, "OK MPD ") != 0 || end + 1 != greeting_.size()) {
        Fail(false);
        return;
    }
    mpd_async* async = mpd_async_new(fd_);
    if (async == nullptr) {
        Fail(false);
        return;
    }
    // Cleared before anything else can fail, or Drop would close a descriptor that libmpdclient
    // also closes.
    fd_ = -1; // the connection owns it now
    mpd_connection* c = mpd_connection_new_async(async, line.c_str());
    if (c == nullptr)
        mpd_async_free(async);
    if (!Adopt(c)) {
        Fail(false);
        return;
    }
    greeting_.clear();
}

bool MpdLink::Adopt(mpd_connection* c)
{
    if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
        if (c != nullptr)
            mpd_connection_free(c);
        return false;
    }
    mpd_connection_set_timeout(c, timeout_ms_);
    connection_ = c;
    state_ = State::Up;
    return true;
}

} // namespace tessaril
