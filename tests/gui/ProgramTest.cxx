// The real windowed program, started as a user starts it in a fresh home folder: without a
// display it says so in one line and leaves everything as it was; under the offscreen
// platform it starts its own MPD, runs its startup to the end and stops on a signal, the
// player going on. Every wait is bounded, and the MPD it started is stopped by its pid.
#include "support/TempFolder.hxx"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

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
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program_.setProcessEnvironment(env);
        program_.start(QStringLiteral(TESSARIL2_PROGRAM), {});
        QVERIFY(program_.waitForStarted(10'000));

        QString out;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!out.contains(QStringLiteral("| OK Tessaril Startup")) &&
               elapsed.elapsed() < 30'000 && program_.state() == QProcess::Running) {
            program_.waitForReadyRead(200);
            out += QString::fromUtf8(program_.readAllStandardOutput());
        }
        QVERIFY2(out.contains(QStringLiteral("| OK Tessaril Startup")),
                 qPrintable(out + QString::fromUtf8(program_.readAllStandardError())));
        QVERIFY(program_.state() == QProcess::Running);
        QVERIFY(QFile::exists(PlayerFolder() + QStringLiteral("/mpd.conf")));
        QVERIFY(Alive(PlayerPid()));
        QVERIFY(ReadAll(PlayerFolder() + QStringLiteral("/tessaril.log"))
                    .contains(QStringLiteral("| OK Tessaril Startup")));

        program_.terminate();
        QVERIFY(program_.waitForFinished(10'000));
        // The player is never closed with the program.
        QVERIFY(Alive(PlayerPid()));
    }

private:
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
