// The real windowed program, started as a user starts it in a fresh home folder: without a
// display it says so in one line and leaves everything as it was; under the offscreen
// platform it starts its own MPD, runs its startup to the end and ends on a signal as closing
// the Jobs window does, the player going on; a second start for the same store brings the
// first one's window forward and ends, and one for a store or player another program holds
// is refused. Every wait is bounded, and the MPD it started is stopped by its pid.
#include "app/posix/InstanceClaims.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/TempFolder.hxx"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>

namespace
{

QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool Alive(qint64 pid)
{
    if (pid <= 1 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // Not our child: once ended it may linger as a zombie until it is reaped.
    const QString stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype paren = stat.lastIndexOf(u')');
    return paren < 0 || paren + 2 >= stat.size() || stat.at(paren + 2) != u'Z';
}

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(temp_.Make("program"));
        home_ = QString::fromStdString(temp_.Path().string());
    }
    void cleanup()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        StopPlayer();
        temp_.Remove();
    }

    void WithoutADisplayItSaysSoInOneLineAndTouchesNothing()
    {
        QProcessEnvironment env = Environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program_.setProcessEnvironment(env);
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(program_.waitForFinished(30'000));
        QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_.exitCode(), 1);
        const QString err = QString::fromUtf8(program_.readAllStandardError()).trimmed();
        QVERIFY2(!err.contains(u'\n'), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("no display can be opened")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("headless program tessaril")), qPrintable(err));
        QVERIFY(!QFile::exists(home_ + QStringLiteral("/.config/tessaril/store.db")));
    }

    void StartsItsOwnPlayerAndRunsItsStartup()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mpd")).isEmpty())
            QSKIP("no mpd on PATH");
        QVERIFY(StartOffscreen());
        QString out;
        QVERIFY2(WaitForOutput(out, QStringLiteral("| OK Tessaril Startup")),
                 qPrintable(out + QString::fromUtf8(program_.readAllStandardError())));
        QVERIFY(program_.state() == QProcess::Running);
        QVERIFY(QFile::exists(PlayerFolder() + QStringLiteral("/mpd.conf")));
        QVERIFY(Alive(PlayerPid()));
        QVERIFY(ReadAll(PlayerFolder() + QStringLiteral("/tessaril.log"))
                    .contains(QStringLiteral("| OK Tessaril Startup")));

        // A second start for the same store: the first brings its window forward, the second
        // ends at once, and the store and the player are left alone.
        const QString log_before = ReadAll(PlayerFolder() + QStringLiteral("/tessaril.log"));
        QProcess second;
        second.setProcessEnvironment(program_.processEnvironment());
        second.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(second.waitForFinished(30'000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(second.readAllStandardOutput())
                     .contains(QStringLiteral("Tessaril is already running. Its window has been "
                                              "brought to the front.")),
                 qPrintable(QString::fromUtf8(second.readAllStandardError())));
        QVERIFY(WaitForOutput(out, QStringLiteral("second start: the window is brought to the "
                                                  "front")));
        QCOMPARE(ReadAll(PlayerFolder() + QStringLiteral("/tessaril.log")), log_before);

        // A stop signal ends it as closing the Jobs window does; the player goes on.
        program_.terminate();
        QVERIFY(program_.waitForFinished(10'000));
        QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_.exitCode(), 0);
        const QString log_after = ReadAll(PlayerFolder() + QStringLiteral("/tessaril.log"));
        QVERIFY(log_after.endsWith(QStringLiteral("| OK Tessaril Exit\r\n")));
        QCOMPARE(log_after.count(QStringLiteral("Tessaril Exit")), 1);
        QVERIFY(Alive(PlayerPid()));

        // A program that was killed leaves neither its lock nor its socket in the way.
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(program_.waitForStarted(10'000));
        out.clear();
        QVERIFY(WaitForOutput(out, QStringLiteral("| OK Tessaril Startup")));
        program_.kill();
        QVERIFY(program_.waitForFinished(10'000));
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(program_.waitForStarted(10'000));
        out.clear();
        QVERIFY(WaitForOutput(out, QStringLiteral("| OK Tessaril Startup")));
        second.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(second.waitForFinished(30'000));
        QCOMPARE(second.exitCode(), 0);
    }

    void TheCommandLineIsReadBeforeTheDisplayAndLetsQtsOwnThrough_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("usage: tessaril2 [--help | --version]");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
        QTest::newRow("after Qt's option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                           QStringLiteral("--version")}
            << 0 << QStringLiteral("tessaril2 2.1.0\n") << QString();
        QTest::newRow("Qt's option with its value after =")
            << QStringList{QStringLiteral("--style=fusion"), QStringLiteral("-reverse"),
                           QStringLiteral("-V")}
            << 0 << QStringLiteral("tessaril2 2.1.0\n") << QString();
        QTest::newRow("Qt's option without its value")
            << QStringList{QStringLiteral("-style")} << 2 << QString()
            << QStringLiteral("tessaril2: unknown option -style\n") + usage;
    }
    void TheCommandLineIsReadBeforeTheDisplayAndLetsQtsOwnThrough()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Without a display: the command line is read before anything else.
        QProcessEnvironment env = Environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program_.setProcessEnvironment(env);
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), arguments);
        QVERIFY(program_.waitForFinished(30'000));
        QCOMPARE(program_.exitCode(), status);
        const QString got_out = QString::fromUtf8(program_.readAllStandardOutput());
        const QString got_err = QString::fromUtf8(program_.readAllStandardError());
        QVERIFY2(got_out.startsWith(out), qPrintable(got_out));
        QVERIFY2(got_err.startsWith(err), qPrintable(got_err));
        QCOMPARE(got_out.isEmpty(), out.isEmpty());
        QCOMPARE(got_err.isEmpty(), err.isEmpty());
        QVERIFY(!QFile::exists(home_ + QStringLiteral("/.config/tessaril/store.db")));
    }

    // Where the program that holds the store cannot be asked (it does not listen: here the
    // test holds the lock), the start says that Tessaril is already running, in a box it
    // waits on, and touches nothing; a store naming a player that another store's program
    // drives is refused in the same way.
    void AStoreOrPlayerHeldElsewhereIsRefused_data()
    {
        QTest::addColumn<bool>("hold_store");
        QTest::addColumn<QString>("message");
        QTest::newRow("store") << true << QStringLiteral("tessaril2: Tessaril is already running.");
        QTest::newRow("player")
            << false
            << QStringLiteral("tessaril2: Tessaril is already running with another settings "
                              "store on the player at ");
    }
    void AStoreOrPlayerHeldElsewhereIsRefused()
    {
        QFETCH(bool, hold_store);
        QFETCH(QString, message);
        const QString config = home_ + QStringLiteral("/.config/tessaril");
        QVERIFY(QDir().mkpath(config));
        const std::string store_path = (config + QStringLiteral("/store.db")).toStdString();
        const std::string runtime = (home_ + QStringLiteral("/tessaril")).toStdString();
        const std::string socket = (home_ + QStringLiteral("/other-station/socket")).toStdString();
        tessaril::InstanceClaim held;
        {
            auto opened = tessaril::SqliteStore::Open(store_path);
            QVERIFY(opened);
            opened.store->WriteValue(tessaril::Root::LocalMachine, tessaril::keys::kPlayer,
                                     "socket", socket);
            if (!hold_store)
                held = tessaril::ClaimPlayer(*opened.store, runtime);
        }
        if (hold_store)
            held = tessaril::ClaimStore(store_path, runtime);
        QVERIFY(held.lock);
        const QByteArray store_before = ReadBytes(QString::fromStdString(store_path));

        QVERIFY(StartOffscreen());
        QString err;
        QVERIFY2(WaitForOutput(err, QStringLiteral("\n"), QProcess::StandardError),
                 qPrintable(err));
        QVERIFY2(err.startsWith(message), qPrintable(err));
        // Its box waits for the user; the player was never asked for or started.
        QVERIFY(program_.state() == QProcess::Running);
        QCOMPARE(ReadBytes(QString::fromStdString(store_path)), store_before);
        QVERIFY(!QFile::exists(PlayerFolder() + QStringLiteral("/mpd.conf")));
    }

    // The lock's folder was made first, open to everyone, and so was the one that would take
    // its place: with no private folder for its lock the start says why, in a box it waits
    // on, and opens nothing.
    void AStartWithoutAPrivateFolderForItsLockIsRefused()
    {
        for (const QString& folder :
             {home_ + QStringLiteral("/tessaril"), home_ + QStringLiteral("/.cache/tessaril/locks")}) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
        }
        QVERIFY(StartOffscreen());
        QString err;
        QVERIFY2(WaitForOutput(err, QStringLiteral("\n"), QProcess::StandardError),
                 qPrintable(err));
        QVERIFY2(err.startsWith(QStringLiteral("tessaril2: Tessaril cannot take its one-instance "
                                               "lock, and does not start without it")),
                 qPrintable(err));
        QVERIFY(program_.state() == QProcess::Running);
        QVERIFY(!QFile::exists(home_ + QStringLiteral("/.config/tessaril/store.db")));
    }

private:
    // The program under the offscreen platform, in the test's home.
    bool StartOffscreen()
    {
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program_.setProcessEnvironment(env);
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        return program_.waitForStarted(10'000);
    }
    // Reads the program's standard output (or error) into out until it holds text, the program
    // has ended or 30 seconds have passed.
    bool WaitForOutput(QString& out, const QString& text,
                       QProcess::ProcessChannel channel = QProcess::StandardOutput)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!out.contains(text) && elapsed.elapsed() < 30'000 &&
               program_.state() == QProcess::Running) {
            program_.waitForReadyRead(200);
            out += QString::fromUtf8(channel == QProcess::StandardOutput
                                         ? program_.readAllStandardOutput()
                                         : program_.readAllStandardError());
        }
        return out.contains(text);
    }
    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_);
        return env;
    }
    QString PlayerFolder() const { return home_ + QStringLiteral("/.local/share/tessaril/player"); }
    qint64 PlayerPid() const
    {
        return ReadAll(PlayerFolder() + QStringLiteral("/pid")).trimmed().toLongLong();
    }
    void StopPlayer()
    {
        const qint64 pid = PlayerPid();
        if (!Alive(pid))
            return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QElapsedTimer elapsed;
        elapsed.start();
        while (Alive(pid) && elapsed.elapsed() < 10'000)
            QTest::qWait(20);
        if (Alive(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    tessaril::testing::TempFolder temp_;
    QString home_;
    QProcess program_;
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
