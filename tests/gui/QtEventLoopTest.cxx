// The Qt event loop as the scheduler uses it: timers on Qt's precise timers, Pause processing
// events (timers included, re-entrantly) until its time has passed, without busy waiting.
#include "gui/QtEventLoop.hxx"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <memory>
#include <vector>

using tessaril::QtEventLoop;
using tessaril::Timer;

namespace
{

// The processor time (ms) that a pause of ms milliseconds used, after checking that it lasted.
double CpuMsOfPause(QtEventLoop& loop, double ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const std::clock_t before = std::clock();
    loop.Pause(ms);
    const double cpu = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    if (elapsed.elapsed() < ms)
        return -1;
    return cpu;
}

} // namespace

class QtEventLoopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void PauseWaitsAndFiresTimersMeanwhile()
    {
        QtEventLoop loop;
        int events = 0;
        auto timer = loop.CreateTimer([&] { ++events; });
        timer->SetInterval(10);
        timer->Start();

        const double cpu = CpuMsOfPause(loop, 200);
        QVERIFY2(cpu >= 0, "returned early");
        // Every 10 ms over 200 ms: about 20, whatever the load on the machine.
        QVERIFY2(events >= 10, qPrintable(QString::number(events)));
        // A wait that spun would have used the whole 200 ms of a core.
        QVERIFY2(cpu < 100, qPrintable(QString::number(cpu)));
    }

    void ATimerIsEnteredAgainWhileItsOwnCallbackPauses()
    {
        QtEventLoop loop;
        int depth = 0;
        int deepest = 0;
        int events = 0;
        std::unique_ptr<Timer> timer;
        timer = loop.CreateTimer([&] {
            ++events;
            ++depth;
            deepest = std::max(deepest, depth);
            if (events == 1)
                loop.Pause(150);
            --depth;
        });
        timer->SetInterval(20);
        timer->Start();
        loop.Pause(300);
        timer->Stop();
        QVERIFY2(deepest >= 2, qPrintable(QString::number(deepest)));
        QCOMPARE(depth, 0);
    }

    void ASingleShotTimerFiresOnceAndStops()
    {
        QtEventLoop loop;
        int events = 0;
        auto timer = loop.CreateTimer([&] { ++events; });
        timer->SetSingleShot(true);
        timer->SetInterval(20);
        timer->Start();
        QVERIFY(timer->Active());
        loop.Pause(150);
        QCOMPARE(events, 1);
        QVERIFY(!timer->Active());
    }

    void ANewIntervalReaimsARunningTimer()
    {
        QtEventLoop loop;
        int events = 0;
        auto timer = loop.CreateTimer([&] { ++events; });
        timer->SetInterval(10'000);
        timer->Start();
        timer->SetInterval(20);
        QCOMPARE(timer->Interval(), 20.0);
        loop.Pause(200);
        QVERIFY(events >= 3);
        timer->Stop();
        const int stopped_at = events;
        loop.Pause(60);
        QCOMPARE(events, stopped_at);
    }

    void ATimerMayDestroyItselfAndOutliveTheLoop()
    {
        auto loop = std::make_unique<QtEventLoop>();
        int events = 0;
        std::unique_ptr<Timer> self;
        self = loop->CreateTimer([&] {
            ++events;
            self.reset();
        });
        self->SetInterval(10);
        self->Start();
        loop->Pause(100);
        QCOMPARE(events, 1);
        QVERIFY(self == nullptr);

        auto survivor = loop->CreateTimer([&] { ++events; });
        survivor->SetInterval(10);
        survivor->Start();
        loop.reset();
        // Nothing fires, nothing breaks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        survivor->Stop();
        survivor.reset();
        QCOMPARE(events, 1);
    }

    void EveryTimerEventIsFollowedByTheAfterHook()
    {
        QtEventLoop loop;
        std::vector<char> order;
        loop.SetAfterEvent([&] { order.push_back('a'); });
        auto timer = loop.CreateTimer([&] { order.push_back('t'); });
        timer->SetSingleShot(true);
        timer->SetInterval(5);
        timer->Start();
        loop.Pause(60);
        QCOMPARE(order, (std::vector<char>{'t', 'a'}));
    }

    // After the application has been told to quit, Qt's nested loops return at once; Pause
    // must still wait without spinning.
    void PauseStillWaitsQuietlyWhenTheApplicationIsQuitting()
    {
        QtEventLoop loop;
        QCoreApplication::exit(0);
        const double cpu = CpuMsOfPause(loop, 150);
        QVERIFY2(cpu >= 0, "returned early");
        QVERIFY2(cpu < 75, qPrintable(QString::number(cpu)));
        // Clear the quit for the tests after this one.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

QTEST_MAIN(QtEventLoopTest)
#include "QtEventLoopTest.moc"
