// Where a running tessaril2 and a second start for the same store meet: a local socket (a
// named pipe on Windows) that the running program listens on, and on which a second start asks
// it to bring its window forward before it ends itself.
//
// The one request is the line "show"; the answer is the line "shown", once the running program
// has done it. Anything else, or more than a line, is dropped unanswered, and a connection that
// says nothing is closed after a few seconds. The socket is made for this user alone, in the
// user's own runtime folder. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace tessaril::gui
{

class InstanceMeeting final : public QObject
{
public:
    explicit InstanceMeeting(std::function<void()> on_show);
    ~InstanceMeeting() override;

    // Listens at name. The caller holds the lock that goes with it, so a socket found there is
    // a killed program's and is removed first. False, with ErrorText(), when it cannot listen.
    bool Listen(const QString& name);
    QString ErrorText() const;

private:
    void Accept();

    std::function<void()> on_show_;
    QLocalServer* server_;
};

// A second start's side: asks the program listening at name to show its window. True once it
// answered that it did, within bound_ms; false when nobody listens there or no answer came.
bool AskToShow(const QString& name, int bound_ms);

// The request and its answer, as they travel.
inline constexpr char kShowRequest[] = "show\n";
inline constexpr char kShownAnswer[] = "shown\n";

} // namespace tessaril::gui
