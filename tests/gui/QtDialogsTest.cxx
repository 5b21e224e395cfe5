// Message boxes and file dialogs as the user sees them: the exact texts, icons and buttons, the
// answer given back; the file chooser's filters, default extension, modes, folder and limits.
#include "gui/QtDialogs.hxx"

#include "FileDialogAnswerer.hxx"
#include "GuiHarness.hxx"
#include "platform/FileSystem.hxx"
#include "support/TestPlayer.hxx"
#include "windows/MediaDialogs.hxx"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <string>

using namespace tessaril;
using tessaril::testing::FileDialogAnswerer;
using tessaril::testing::TypeAndAccept;
using tessaril::testing::WaitUntil;

namespace
{

// The parent folder must already exist: a stream that fails to open is ignored here, and the
// missing file would only show up later in a test.
void Touch(const std::filesystem::path& path)
{
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the function returns.
    std::ofstream(path) << "x";
}

const FileFilter kMp3{{"MP3 Files (*.mp3)", "*.mp3"}, {"All Files (*.*)", "*.*"}};

// A player that plays FLAC, Ogg and WAV files and keeps its music in one folder.
class AudioPlayer final : public SimulatedPlayer
{
public:
    using SimulatedPlayer::SimulatedPlayer;
    // Suffixes are given bare, without dot or star; the song dialog's first filter is expected to
    // turn "flac" into "*.flac *.FLAC".
    std::vector<std::string> PlayableSuffixes() override { return {"flac", "ogg", "wav"}; }
    std::string MusicFolder() override { return music; }
    // Empty until a test sets it, since the inherited constructors take no folder.
    std::string music;
};

// The names the dialog's view offers in its folder, once it has read them.
QStringList OfferedNames(QFileDialog& dialog)
{
    QStringList names;
    // Qt's own file dialog keeps its listing in this child model. Without one the list stays
    // empty, so the caller's comparison fails instead of a null pointer being followed.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return names;
    // The model reads a folder in the background, so the row count can be zero or partial at
    // first. One call is only a snapshot, and callers have to poll.
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex item = model->index(row, 0, folder);
        // Depending on the model's settings, a file that the name filter rejects is either absent
        // or present but disabled. This check drops the second kind.
        if (model->flags(item) & Qt::ItemIsEnabled)
            names << model->fileName(item);
    }
    // Sorted so that the result does not depend on the order of the view's rows.
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// test and around each row of a data-driven one. The tests share only the temporary folder and the
// process's current folder, and both are set afresh each time.
class QtDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(temp_.Make("dialogs"));
        // The current folder belongs to the whole process and an accepted dialog moves it. Tests
        // that start from CurrentFolder() or type a relative name rely on it being the temporary
        // folder here.
        QVERIFY(QDir::setCurrent(QString::fromStdString(temp_.Path().string())));
    }
    void cleanup()
    {
        // Step out of the folder before it is removed: some platforms refuse to delete a process's
        // current folder, and others would leave the process standing in one that is gone.
        QDir::setCurrent(QDir::tempPath());
        temp_.Remove();
    }

    void ABoxShowsItsTextsIconAndButtonsAndGivesTheAnswer_data()
    {
        // The columns are plain ints, which spares the program's enums from being registered with
        // Qt's meta-type system; the test casts them back.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("qt_icon");
        QTest::addColumn<int>("answer");
        // Values must be streamed in the order in which the columns were added, because a row
        // matches them by position.
        const auto row = [](const char* name, BoxIcon icon, BoxButtons buttons,
                            QMessageBox::StandardButton click, QMessageBox::Icon qt_icon,
                            BoxAnswer answer) {
            QTest::newRow(name) << int(icon) << int(buttons) << int(click) << int(qt_icon)
                                << int(answer);
        };
        row("information OK", BoxIcon::Information, BoxButtons::Ok, QMessageBox::Ok,
            QMessageBox::Information, BoxAnswer::Ok);
        // This row and the next show the same box and differ only in the button clicked, so an
        // answer that ignored the click would fail one of them.
        row("question Yes", BoxIcon::Question, BoxButtons::YesNo, QMessageBox::Yes,
            QMessageBox::Question, BoxAnswer::Yes);
        row("question No", BoxIcon::Question, BoxButtons::YesNo, QMessageBox::No,
            QMessageBox::Question, BoxAnswer::No);
        row("exclamation OK", BoxIcon::Exclamation, BoxButtons::Ok, QMessageBox::Ok,
            QMessageBox::Warning, BoxAnswer::Ok);
        row("critical OK", BoxIcon::Critical, BoxButtons::Ok, QMessageBox::Ok,
            QMessageBox::Critical, BoxAnswer::Ok);
    }
    void ABoxShowsItsTextsIconAndButtonsAndGivesTheAnswer()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, click);
        QFETCH(int, qt_icon);
        QFETCH(int, answer);
        QtDialogs dialogs;
        const bool question = BoxButtons(buttons) == BoxButtons::YesNo;
        // Set up before MessageBox is called, because that call does not return until the box has
        // been answered.
        testing::BoxAnswerer answerer([&](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Are you sure you want to delete jobs 1, 3 ?"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Delete Job(s)"));
            QCOMPARE(int(box.icon()), qt_icon);
            // The whole set of buttons is compared, so an extra one fails as well. It also comes
            // before the click below, as button() gives null for a button the box lacks.
            QCOMPARE(int(box.standardButtons()),
                     int(question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok));
            box.button(QMessageBox::StandardButton(click))->click();
        });
        const BoxAnswer got =
            dialogs.MessageBox("Are you sure you want to delete jobs 1, 3 ?", "Delete Job(s)",
                               BoxIcon(icon), BoxButtons(buttons));
        // The checks on the box live in the callback, and they count for nothing if it never ran.
        QVERIFY(answerer.Seen());
        QCOMPARE(int(got), answer);
    }

    void ABoxShowsMarkupAsItStands()
    {
        QtDialogs dialogs;
        testing::BoxAnswerer answerer([](QMessageBox& box) {
            // Qt's default format guesses from the content and would show this text as a bold
            // "Song" without its tags.
            QCOMPARE(box.textFormat(), Qt::PlainText);
            box.button(QMessageBox::Ok)->click();
        });
        dialogs.MessageBox("<b>Song</b> & co", "Tessaril", BoxIcon::Information, BoxButtons::Ok);
        QVERIFY(answerer.Seen());
    }

    void FilterPairsBecomeQtNameFilters_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("filter");
        // The description is kept whole, its own parentheses included, and the patterns follow in
        // a second pair. Each pattern is joined by its upper-case twin.
        QTest::newRow("one") << "MP3 Files (*.mp3)"
                             << "*.mp3"
                             << "MP3 Files (*.mp3) (*.mp3 *.MP3)";
        // "*.*" turns into "*", because as a wildcard it would demand a dot and leave out names
        // such as "README".
        QTest::newRow("every file") << "All Files (*.*)"
                                    << "*.*"
                                    << "All Files (*.*) (*)";
        // The patterns are split at the semicolon and the blank before "*.pls" is trimmed. Both
        // then get their twins and are joined by single spaces, giving four patterns.
        QTest::newRow("blank after ;") << "Winamp Playlists (*.m3u, *.pls)"
                                       << "*.m3u; *.pls"
                                       << "Winamp Playlists (*.m3u, *.pls) (*.m3u *.M3U *.pls "
                                          "*.PLS)";
        // Only blank pieces remain after splitting " ; ", and the result falls back to "*" rather
        // than to a filter that matches nothing.
        QTest::newRow("none") << "Odd"
                              << " ; "
                              << "Odd (*)";
    }
    void FilterPairsBecomeQtNameFilters()
    {
        QFETCH(QString, description);
        QFETCH(QString, patterns);
        QFETCH(QString, filter);
        QCOMPARE(
            QString::fromStdString(QtNameFilter(description.toStdString(), patterns.toStdString())),
            filter);
    }

    void TheOpenDialogShowsItsSettingsAndMovesTheCurrentFolder()
    {
        const auto music = temp_.Path() / "music";
        std::filesystem::create_directory(music);
        Touch(music / "song.mp3");
        QtDialogs dialogs;
        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a file for jingle 3"));
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("mp3"));
            QCOMPARE(dialog.nameFilters(),
                     QStringList({"MP3 Files (*.mp3) (*.mp3 *.MP3)", "All Files (*.*) (*)"}));
            // Shown by its description alone.
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("MP3 Files (*.mp3)"));
            // With this option Qt strips only the last parenthesised part, so "MP3 Files (*.mp3)
            // (*.mp3 *.MP3)" is shown as "MP3 Files (*.mp3)".
            QVERIFY(dialog.testOption(QFileDialog::HideNameFilterDetails));
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link, which gives one folder two spellings.
            QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                     QDir(QString::fromStdString(temp_.Path().string())).canonicalPath());
            // Typed without its extension: the default one is added.
            TypeAndAccept(dialog, QString::fromStdString((music / "song").string()));
        });
        const std::string chosen =
            dialogs.ChooseFile("jingles", FileMode::Open, "Choose a file for jingle 3", "", kMp3,
                               CurrentFolder(), "mp3");
        QVERIFY(answerer.Seen());
        QCOMPARE(QString::fromStdString(chosen),
                 QString::fromStdString((music / "song.mp3").string()));
        // The dialog opened in the temporary folder, so finding "music" here shows that accepting
        // a file moved the current folder to that file's own.
        QCOMPARE(QDir::current().canonicalPath(),
                 QDir(QString::fromStdString(music.string())).canonicalPath());
    }

    // A folder of FLAC, Ogg and WAV files does not look empty: the player's audio files are the
    // first filter, and the first dialog opens in its music folder; the next one opens where
    // the last file was chosen, wherever the current folder is by then.
    void SongDialogsOpenOnThePlayersAudioFilesInItsMusicFolder()
    {
        const auto music = temp_.Path() / "music";
        std::filesystem::create_directories(music / "evening");
        // "notes.txt" is the counterexample: it lies beside the audio files and must not be
        // offered.
        for (const char* name : {"a.flac", "b.ogg", "c.wav", "notes.txt"})
            Touch(music / name);
        Touch(music / "evening" / "d.flac");
        // Declared before the player that is built on it, so that it is destroyed after it.
        VirtualTime time;
        auto player =
            testing::MakeTestPlayer<AudioPlayer>(time, (temp_.Path() / "player/").string());
        player->music = music.string();
        QtDialogs qt;
        MediaDialogs dialogs(qt, player.get());

        FileDialogAnswerer first([&](QFileDialog& dialog) {
            QCOMPARE(dialog.nameFilters(),
                     QStringList({"Audio Files (*.flac *.FLAC *.ogg *.OGG *.wav *.WAV)",
                                  "MP3 Files (*.mp3) (*.mp3 *.MP3)", "All Files (*.*) (*)"}));
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Audio Files"));
            QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                     QDir(QString::fromStdString(music.string())).canonicalPath());
            // The subfolder is in the list too, since name filters apply to files and not to
            // folders.
            const QStringList offered{"a.flac", "b.ogg", "c.wav", "evening"};
            // Polls for up to three seconds while the model reads the folder; on failure the
            // message lists the names that were offered.
            QVERIFY2(WaitUntil([&] { return OfferedNames(dialog) == offered; }, 3000),
                     qPrintable(OfferedNames(dialog).join(u' ')));
            // The choice lies one level below the music folder, so the next dialog can tell the
            // last choice's folder from the player's.
            TypeAndAccept(dialog, QString::fromStdString((music / "evening" / "d.flac").string()));
        });
        QCOMPARE(QString::fromStdString(dialogs.ChooseSong("jingles", "Choose a file")),
                 QString::fromStdString((music / "evening" / "d.flac").string()));
        QVERIFY(first.Seen());

        // Moves the current folder away from "evening". If the next dialog still opens there, it
        // must have remembered the choice and not followed the current folder.
        QVERIFY(QDir::setCurrent(QString::fromStdString(temp_.Path().string())));
        FileDialogAnswerer next([&](QFileDialog& dialog) {
            QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                     QDir(QString::fromStdString((music / "evening").string())).canonicalPath());
            dialog.reject();
        });
        // The remembered folder is shared: ChooseSong set it and ChooseSongs uses it. Rejecting
        // the dialog gives an empty list.
        QVERIFY(dialogs.ChooseSongs("jingles", "Choose a file").empty());
        QVERIFY(next.Seen());
    }

    // Several files at once, in the order they were picked; a cancelled one gives none.
    void SeveralFilesArePickedAtOnce()
    {
        const auto jingles = temp_.Path() / "jingles";
        std::filesystem::create_directory(jingles);
        for (const char* name : {"id1.mp3", "id2.mp3", "id3.mp3"})
            Touch(jingles / name);
        QtDialogs dialogs;
        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a file for jingle 1"));
            QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("mp3"));
            dialog.setDirectory(QString::fromStdString(jingles.string()));
            // Quoted names separated by a blank are how Qt's name field takes several files,
            // looked up in the folder set just above. "id3" comes before "id1" so that a sorted
            // result would fail.
            TypeAndAccept(dialog, QStringLiteral("\"id3.mp3\" \"id1.mp3\""));
        });
        const std::vector<std::string> chosen = dialogs.ChooseFiles(
            "jingles", "Choose a file for jingle 1", kMp3, CurrentFolder(), "mp3");
        QVERIFY(answerer.Seen());
        QCOMPARE(chosen, (std::vector<std::string>{(jingles / "id3.mp3").string(),
                                                   (jingles / "id1.mp3").string()}));
        QCOMPARE(QDir::current().canonicalPath(),
                 QDir(QString::fromStdString(jingles.string())).canonicalPath());

        FileDialogAnswerer cancel([](QFileDialog& dialog) { dialog.reject(); });
        QVERIFY(
            dialogs
                .ChooseFiles("jingles", "Choose a file for jingle 1", kMp3, CurrentFolder(), "mp3")
                .empty());
        QVERIFY(cancel.Seen());
    }

    void ACancelledDialogGivesNothingAndLeavesTheFolder()
    {
        QtDialogs dialogs;
        // Taken before the dialog and compared as plain text afterwards; an untouched folder keeps
        // its spelling, so no canonical path is needed.
        const QString before = QDir::currentPath();
        FileDialogAnswerer answerer([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(dialogs.ChooseFile("main", FileMode::Open, "Choose a jo file to load...", "", kMp3,
                                    CurrentFolder(), "job"),
                 std::string());
        QVERIFY(answerer.Seen());
        QCOMPARE(QDir::currentPath(), before);
    }

    void SavingOverAnExistingFileAsksFirst()
    {
        // Typing "jobs" with the default suffix "job" leads to exactly this file, which brings up
        // the question.
        Touch(temp_.Path() / "jobs.job");
        QtDialogs dialogs;
        bool asked = false;
        // Owned outside the callback: Qt's question opens while the file dialog is being accepted,
        // and its answerer must still be alive then and until the test ends.
        std::unique_ptr<testing::BoxAnswerer> replace;
        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            // Created inside the file dialog's callback, before the name is accepted, so that it
            // is waiting when the nested question appears.
            replace = std::make_unique<testing::BoxAnswerer>([&](QMessageBox& box) {
                asked = box.text().contains(QStringLiteral("already exists"));
                box.button(QMessageBox::Yes)->click();
            });
            TypeAndAccept(dialog, QStringLiteral("jobs"));
        });
        const std::string chosen = dialogs.ChooseFile(
            "main", FileMode::Save, "Choose a name for your job file...", "",
            {{"Tessaril Job Files (*.job)", "*.job"}, {"All Files (*.*)", "*.*"}}, CurrentFolder(),
            "job");
        QVERIFY(answerer.Seen());
        QVERIFY(asked);
        QCOMPARE(QString::fromStdString(chosen),
                 QString::fromStdString((temp_.Path() / "jobs.job").string()));
    }

    void APathLongerThan250CharactersIsRefused()
    {
        // A folder deep enough that the file's path passes the limit.
        std::filesystem::path deep = temp_.Path();
        // Length is built from several 40-character folders because file systems limit a single
        // name. Each step adds 41 with the separator: a start of 60 goes through 101, 142, 183 and
        // 224 to 265, and "/song.mp3" makes 274.
        while (deep.string().size() < 240)
            deep /= std::string(40, 'd');
        std::filesystem::create_directories(deep);
        // The file really exists, so Qt's own check for a missing file cannot be what turns it
        // down.
        Touch(deep / "song.mp3");
        QtDialogs dialogs;
        bool told = false;
        std::unique_ptr<testing::BoxAnswerer> refusal;
        FileDialogAnswerer answerer([&](QFileDialog& dialog) {
            refusal = std::make_unique<testing::BoxAnswerer>([&](QMessageBox& box) {
                told = box.text().contains(QStringLiteral("250"));
                box.button(QMessageBox::Ok)->click();
            });
            TypeAndAccept(dialog, QString::fromStdString((deep / "song.mp3").string()));
        });
        // A refusal gives the same empty string as a cancelled dialog; only the message recorded
        // in "told" distinguishes the two.
        QCOMPARE(dialogs.ChooseFile("main", FileMode::Open, "Choose a new file", "", kMp3,
                                    CurrentFolder(), "mp3"),
                 std::string());
        QVERIFY(answerer.Seen());
        QVERIFY(told);
    }

private:
    // Made in init and removed in cleanup, so no test sees files left by another.
    testing::TempFolder temp_;
};

// Supplies a main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
