// The meeting point of a running program and a second start: the one request answered, a stale
// socket of a killed program replaced, and nothing else taken for a request. The second start's
// side runs on a thread of its own, as it runs in a process of its own.
#include "gui/InstanceMeeting.hxx"
#include "support/TempFolder.hxx"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <future>

using tessaril::gui::AskToShow;
using tessaril::gui::InstanceMeeting;

class InstanceMeetingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(temp_.Make("meeting"));
        name_ = QString::fromStdString((temp_.Path() / "meeting.sock").string());
        shown_ = 0;
    }
    void cleanup() { temp_.Remove(); }

    void ASecondStartIsAnsweredOnceItsWindowIsShown()
    {
        InstanceMeeting meeting([this] { ++shown_; });
        QVERIFY(meeting.Listen(name_));
        QVERIFY(Ask(5000));
        QCOMPARE(shown_, 1);
        QVERIFY(Ask(5000));
        QCOMPARE(shown_, 2);
    }

    void AKilledProgramsSocketIsTakenOver()
    {
        // A socket file nobody listens on any more, as a killed program leaves it.
        {
            QLocalServer dead;
            QVERIFY(dead.listen(name_));
        }
        QFile leftover(name_);
        if (!leftover.exists()) {
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.close();
        }
        InstanceMeeting meeting([this] { ++shown_; });
        QVERIFY2(meeting.Listen(name_), qPrintable(meeting.ErrorText()));
        QVERIFY(Ask(5000));
        QCOMPARE(shown_, 1);
    }

    void NobodyListeningOrNobodyAnsweringIsNoAnswer()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!Ask(2000));
        QVERIFY(elapsed.elapsed() < 2000);

        // A program that accepts and never answers: the bound holds.
        QLocalServer mute;
        QVERIFY(mute.listen(name_));
        elapsed.restart();
        QVERIFY(!Ask(500));
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void AnythingButTheRequestIsDroppedUnanswered()
    {
        InstanceMeeting meeting([this] { ++shown_; });
        QVERIFY(meeting.Listen(name_));
        const QByteArray requests[] = {"show me\n", "SHOW\n", QByteArray(200, 'x'), "sho"};
        for (const QByteArray& request : requests) {
            QLocalSocket client;
            client.connectToServer(name_);
            QVERIFY(client.waitForConnected(5000));
            client.write(request);
            QVERIFY(client.waitForBytesWritten(5000));
            QElapsedTimer elapsed;
            elapsed.start();
            // Dropped: the server hangs up without a word (a request cut short only after its
            // quiet limit).
            while (client.state() == QLocalSocket::ConnectedState && elapsed.elapsed() < 10'000)
                QTest::qWait(20);
            QCOMPARE(client.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(client.readAll(), QByteArray());
        }
        QCOMPARE(shown_, 0);
    }

private:
    // AskToShow from another thread while this one runs the event loop, within a bound.
    bool Ask(int bound_ms)
    {
        auto answer =
            std::async(std::launch::async, [this, bound_ms] { return AskToShow(name_, bound_ms); });
        QElapsedTimer elapsed;
        elapsed.start();
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               elapsed.elapsed() < bound_ms + 5000)
            QTest::qWait(10);
        return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready &&
               answer.get();
    }

    tessaril::testing::TempFolder temp_;
    QString name_;
    int shown_ = 0;
};

QTEST_MAIN(InstanceMeetingTest)
#include "InstanceMeetingTest.moc"
