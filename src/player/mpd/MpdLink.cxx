#include "player/mpd/MpdLink.hxx"

#include <mpd/async.h>
#include <mpd/client.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessaril
{

namespace
{

constexpr auto kRetryPause = std::chrono::seconds(1);
// Enough for any greeting, and for the answer to a status request.
constexpr std::size_t kGreetingLimit = 1024;
constexpr std::size_t kProbeLimit = 65536;

// The calls open on this thread, and the links that began an exchange in the outermost.
thread_local int open_calls = 0;
thread_local std::vector<MpdLink*> links_in_call;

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

// Shuts the connection's socket down once an exchange outlives its deadline: a blocking read
// in libmpdclient then sees the end of the stream and fails at once. It only ever touches the
// descriptor it was armed with, and the link disarms it before that descriptor is closed.
class MpdLink::Watch
{
public:
    Watch() : thread_([this] { Run(); }) {}
    ~Watch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void Arm(int fd, Clock::time_point deadline)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool sooner = !armed_ || deadline < deadline_;
        fd_ = fd;
        deadline_ = deadline;
        armed_ = true;
        if (sooner)
            wake_.notify_one();
    }
    // Whether it cut an exchange off since it was last disarmed.
    bool Disarm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        return std::exchange(fired_, false);
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!armed_)
                wake_.wait(lock);
            else if (Clock::now() < deadline_)
                wake_.wait_until(lock, deadline_);
            else {
                ::shutdown(fd_, SHUT_RDWR);
                armed_ = false;
                fired_ = true;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    int fd_ = -1;
    Clock::time_point deadline_{};
    bool armed_ = false;
    bool fired_ = false;
    bool quit_ = false;
    std::thread thread_; // last: it starts once the rest is set up
};

MpdLink::Call::Call()
{
    ++open_calls;
}

MpdLink::Call::~Call()
{
    if (--open_calls > 0)
        return;
    std::vector<MpdLink*> links;
    links.swap(links_in_call);
    for (MpdLink* link : links)
        link->Settled();
}

MpdLink::MpdLink() = default;

MpdLink::~MpdLink()
{
    Drop(true);
    std::erase(links_in_call, this);
}

mpd_connection* MpdLink::Get()
{
    if (state_ != State::Up)
        return nullptr;
    if (open_calls > 0) {
        try {
            if (!watch_)
                watch_ = std::make_unique<Watch>();
            watch_->Arm(mpd_connection_get_fd(connection_),
                        Clock::now() + std::chrono::milliseconds(timeout_ms_));
            if (std::find(links_in_call.begin(), links_in_call.end(), this) ==
                links_in_call.end())
                links_in_call.push_back(this);
        } catch (...) {
            // Without a thread to spare, each read keeps libmpdclient's own bound.
        }
    }
    return connection_;
}

void MpdLink::Settled()
{
    if (watch_ && watch_->Disarm()) {
        ++overruns_;
        overran_ = true;
    }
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
    Settled();
    // Cut off at its deadline: not answering, not gone, whatever the socket says now.
    if (std::exchange(overran_, false))
        soon = false;
    if (connection_) {
        mpd_connection_free(connection_);
        connection_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    greeting_.clear();
    probe_.clear();
    probing_ = false;
    state_ = State::Down;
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
        // An attempt begun by this call may be waited on, for its greeting and then for the
        // answer to the status request; a later call only takes what has come.
        const auto until = started ? now + std::chrono::milliseconds(wait_ms) : now;
        for (;;) {
            const bool probing = probing_;
            if (probing)
                TakeProbe();
            else
                TakeGreeting();
            if (state_ != State::Connecting)
                break;
            if (probing_ != probing)
                continue; // greeted: the status request is on its way
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                    .count();
            if (left <= 0 || !WaitReadable(fd_, static_cast<int>(left)))
                break;
        }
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

bool MpdLink::ReadSome(std::string& into)
{
    const std::size_t limit = probing_ ? kProbeLimit : kGreetingLimit;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            if (into.size() > limit) {
                Fail(false);
                return false;
            }
            continue;
        }
        if (got == 0) {
            Fail(false); // closed before it answered: a daemon on its way out
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(false);
            return false;
        }
        return true;
    }
}

void MpdLink::TakeGreeting()
{
    if (!ReadSome(greeting_))
        return;
    const auto end = greeting_.find('\n');
    if (end == std::string::npos)
        return;
    // Nothing is sent before the greeting is answered, so it is all there is to read.
    if (greeting_.compare(0, 7, "OK MPD ") != 0 || end + 1 != greeting_.size()) {
        Fail(false);
        return;
    }
    greeting_.pop_back();
    static constexpr char kStatus[] = "status\n";
    if (::send(fd_, kStatus, sizeof kStatus - 1, MSG_DONTWAIT | MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof kStatus - 1)) {
        Fail(false);
        return;
    }
    probing_ = true;
}

void MpdLink::TakeProbe()
{
    if (!ReadSome(probe_))
        return;
    // Pairs until "OK", or a refusal (a password we lack is an answer too); anything else is
    // no MPD we can talk to.
    std::size_t at = 0;
    for (std::size_t end; (end = probe_.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string_view line(probe_.data() + at, end - at);
        if (line == "OK" || line.substr(0, 4) == "ACK ") {
            if (end + 1 != probe_.size())
                Fail(false); // more than was asked for
            else
                Connect();
            return;
        }
        if (line.find(": ") == std::string_view::npos) {
            Fail(false);
            return;
        }
    }
}

void MpdLink::Connect()
{
    const std::string line = greeting_;
    mpd_async* async = mpd_async_new(fd_);
    if (async == nullptr) {
        Fail(false);
        return;
    }
    fd_ = -1; // the connection owns it now
    mpd_connection* c = mpd_connection_new_async(async, line.c_str());
    if (c == nullptr)
        mpd_async_free(async);
    if (!Adopt(c)) {
        Fail(false);
        return;
    }
    greeting_.clear();
    probe_.clear();
    probing_ = false;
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
