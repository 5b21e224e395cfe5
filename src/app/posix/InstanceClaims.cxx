#include "app/posix/InstanceClaims.hxx"

#include "player/mpd/MpdSettings.hxx"

#include <utility>

namespace tessaril
{

namespace
{

// The locks of stores and of players live side by side: their names say which is which.
InstanceClaim Claim(const std::string& what, std::string place, const std::string& runtime)
{
    InstanceClaim claim;
    InstanceLock::Result result = InstanceLock::Acquire(what, runtime);
    claim.lock = std::move(result.lock);
    claim.taken_elsewhere = result.taken_elsewhere;
    claim.error = std::move(result.error);
    claim.place = std::move(place);
    return claim;
}

// A socket is named by its file's real path, so that two spellings of one socket are one
// player; anything else (a host name) as it is written.
std::string SocketName(const std::string& socket)
{
    return !socket.empty() && socket.front() == '/' ? RealPathOf(socket) : socket;
}

} // namespace

InstanceClaim ClaimStore(const std::string& store_path, const std::string& runtime_folder)
{
    const std::string what = "store " + RealPathOf(store_path);
    return Claim(what, InstanceLock::MeetingPoint(what, runtime_folder), runtime_folder);
}

InstanceClaim ClaimPlayer(Store& store, const std::string& runtime_folder)
{
    const std::string socket = MpdSocket(store);
    return Claim("player " + SocketName(socket), socket, runtime_folder);
}

std::string NoLockMessage(const std::string& error)
{
    return "Tessaril cannot take its one-instance lock, and does not start without it (another "
           "Tessaril could not tell that this one runs): " +
           error + ".";
}

std::string PlayerTakenMessage(const std::string& socket)
{
    return "Tessaril is already running with another settings store on the player at " + socket +
           ". Two schedulers must not drive one player: give this store a player of its own "
           "(the socket value of its Player key), or quit the other Tessaril.";
}

} // namespace tessaril
