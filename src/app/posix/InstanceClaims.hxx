// One scheduler per settings store and one per player. A program takes the store's lock before
// it opens the store, and the player's lock (named after the MPD socket the store's Player
// settings give) before it touches the player; it holds both for its whole run. A second start
// for the same store finds the first lock taken and ends without opening the store; a start
// for another store that names the same MPD finds the second one taken and ends before the
// player is asked anything, so two schedulers never drive one player.
//
// The locks are the kernel's (InstanceLock): a killed program leaves nothing that blocks the
// next start.
#pragma once

#include "app/SecondStart.hxx"
#include "platform/posix/InstanceLock.hxx"
#include "store/Store.hxx"

#include <memory>
#include <string>
#include <string_view>

namespace tessaril
{

struct InstanceClaim {
    // Held when taken; nullptr otherwise.
    std::unique_ptr<InstanceLock> lock;
    // Another process holds it.
    bool taken_elsewhere = false;
    // Why no lock could be had at all; the program then does not start (NoLockMessage).
    std::string error;
    // For the store: where the program that holds the lock listens for a second start.
    // For the player: the socket the lock is named after.
    std::string place;
};

// The lock of the store at store_path (a file that may not exist yet). runtime_folder "": the
// user's (InstanceLock).
InstanceClaim ClaimStore(const std::string& store_path, const std::string& runtime_folder = "");

// The lock of the player the store's Player settings name. Reads the store only.
InstanceClaim ClaimPlayer(Store& store, const std::string& runtime_folder = "");

// The refusal of a start that could not take a lock at all (error: the claim's).
std::string NoLockMessage(const std::string& error);

// The refusal of a start whose player another Tessaril drives with another store.
std::string PlayerTakenMessage(const std::string& socket);

} // namespace tessaril
