/*
 * Lets a second start ask the running program to show its window, over a local socket. The running
 * side calls Listen once, and Accept then serves each client from the event loop through signals.
 * The second start calls AskToShow, which needs no event loop: it blocks in the socket's wait
 * functions. Both sides share the two message constants and the length limit.
 */
#include "gui/InstanceMeeting.hxx"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstring>
#include <utility>

namespace tessaril::gui
{

namespace
{

// A request is one short line; a client that sends more, or nothing for this long, is not a
// second start of ours.
constexpr qsizetype kLongestRequest = 64;
constexpr int kQuietLimitMs = 5000;

} // namespace

InstanceMeeting::InstanceMeeting(std::function<void()> on_show)
    : on_show_(std::move(on_show)), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

InstanceMeeting::~InstanceMeeting() = default;

bool InstanceMeeting::Listen(const QString& name)
{
    // A killed program can leave its socket file behind on Unix, and listen would then fail.
    // Without the caller's lock this could remove a live program's socket.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

QString InstanceMeeting::ErrorText() const
{
    return server_->errorString();
}

void InstanceMeeting::Accept()
{
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // Counted from the connection and not restarted by data. With the client as context, the
        // timer is dropped when the client is deleted.
        QTimer::singleShot(kQuietLimitMs, client, [client] { client->abort(); });
        QObject::connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // Peeking leaves a partial line in the buffer: "sh" waits, and "ow\n" completes it on
            // the next signal. Sixty-five bytes without a line end close the connection.
            const QByteArray line = client->peek(kLongestRequest + 1);
            const qsizetype end = line.indexOf('\n');
            if (end < 0) {
                if (line.size() > kLongestRequest)
                    client->abort();
                return;
            }
            client->read(end + 1);
            if (line.left(end + 1) != QByteArray(kShowRequest)) {
                client->abort();
                return;
            }
            // Runs before the answer is written, so "shown" is not sent ahead of the work.
            if (on_show_)
                on_show_();
            client->write(kShownAnswer);
            client->flush();
            client->disconnectFromServer();
        });
    }
}

bool AskToShow(const QString& name, int bound_ms)
{
    // One deadline for all steps: of 1000 ms, a connect that takes 300 leaves 700 for the rest.
    const QDeadlineTimer deadline(bound_ms);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestRequest) {
        // Waits only when nothing is buffered, since waitForReadyRead waits for new data. A
        // timeout or a closed connection ends the loop, and a partial answer fails the comparison
        // below.
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    return answer == QByteArray(kShownAnswer);
}

} // namespace tessaril::gui
