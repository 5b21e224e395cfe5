/*
 * Hands events to listeners kept under rising numbers, so stopping with an old number removes
 * nobody else.
 */
#include "events/ProgramEvents.hxx"

#include <utility>

namespace tessaril
{

int ProgramEvents::Listen(Listener listener)
{
    const int id = next_id_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void ProgramEvents::StopListening(int id)
{
    std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
}

void ProgramEvents::Send(const ProgramEvent& event) const
{
    // Adding or erasing a listener during this loop could invalidate its iterators.
    for (const Entry& entry : listeners_)
        entry.listener(event);
}

} // namespace tessaril
