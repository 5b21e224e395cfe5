// The job editor, its schedule dialog and the configuration window with their real widgets,
// offscreen, on live time and the simulated player: clicks, keys and typing reach the models,
// the widgets show what the models made of them, the refusals come up as real message boxes
// whose answers the models go on from, and the scheduler keeps its pace while the dialogs are
// open over the Jobs window.
#include "GuiHarness.hxx"

#include "gui/Twips.hxx"
#include "gui/WindowView.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "windows/JobEditor.hxx"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

using namespace tessaril;
using tessaril::testing::BoxAnswerer;
using tessaril::testing::ByText;
using tessaril::testing::GuiProgram;
using tessaril::testing::WaitUntil;

namespace
{

constexpr Root LM = Root::LocalMachine;

template <class W> W* Named(QWidget* window, const char* name)
{
    return window->findChild<W*>(QString::fromLatin1(name));
}

// A click where the user clicks a check box or an option button: on its box.
void ClickBox(QAbstractButton* box)
{
    QVERIFY(box != nullptr);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(7, box->height() / 2));
}

void Click(QAbstractButton* button)
{
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Typed over the field's whole text, key by key.
void TypeOver(QLineEdit* field, const QString& text)
{
    QVERIFY(field != nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

class JobDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        program_ = std::make_unique<GuiProgram>();
        QVERIFY(program_->Build(tessaril::testing::ThreeJobs));
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        main_ = program_->Window("main");
        QVERIFY(main_ != nullptr && main_->isVisible());
    }
    void cleanup() { program_.reset(); }

    void NewJobOpensTheEditorModalAtItsPlace()
    {
        QWidget* editor = OpenNewJob();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Job"));
        QCOMPARE(editor->windowModality(), Qt::ApplicationModal);
        const WindowState* model = program_->App().FindWindow("jobedit");
        QVERIFY(model->Shown());
        QCOMPARE(Named<QLineEdit>(editor, "txtjobname")->text(), QStringLiteral("Job 4"));
        auto& e = static_cast<const JobEditor&>(*model);
        QVERIFY(ByText<QLabel>(editor, Q(e.lbldatetime.Text())) != nullptr);
        QVERIFY(ByText<QLabel>(editor, QStringLiteral("Job Name  / Description :")) != nullptr);
        // What clearing does to the song on air, shown where the box is.
        QCOMPARE(Named<QCheckBox>(editor, "waclear")->toolTip(),
                 QStringLiteral("Replaces the playlist instead of adding to it. A file to play "
                                "starts at once. A playlist to load follows the song on air; on "
                                "a stopped player it is only loaded, and play is not started."));
        // A fixed size, the design's less the frame, at the place the model gives it.
        QCOMPARE(editor->minimumSize(), editor->maximumSize());
        QCOMPARE(editor->size(), gui::PxSize(JobEditor::kWidth - gui::kDialogFrame.width,
                                             JobEditor::kHeight - gui::kDialogFrame.height));
        QCOMPARE(editor->pos(), QPoint(gui::Px(e.geometry.left), gui::Px(e.geometry.top)));
        // The Jobs window takes no click while the editor is open.
        QVERIFY(QApplication::activeModalWidget() == editor);

        // Esc is Cancel: closed, nothing written.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QVERIFY(!model->Shown());
        QCOMPARE(QString::fromStdString(program_->Read(keys::kJobs, keys::jobs::kJobno)),
                 QStringLiteral("3"));
    }

    // Ticking "Enter Live Feed Mode" fills the file field with the line input and takes the
    // other tasks away; typing over the address leaves live feed again.
    void LiveFeedFillsTheFileFieldAndDisablesTheOtherTasks()
    {
        QWidget* editor = OpenNewJob();
        QVERIFY(editor != nullptr);
        auto* live = Named<QCheckBox>(editor, "live");
        auto* file_box = Named<QCheckBox>(editor, "wafile");
        auto* file = Named<QLineEdit>(editor, "txtwafile");
        QVERIFY(live != nullptr && file_box != nullptr && file != nullptr);
        QCOMPARE(live->text(), QStringLiteral("Enter &Live Feed Mode"));
        QVERIFY(!file->isEnabled());

        ClickBox(live);
        QVERIFY(live->isChecked());
        QVERIFY(file_box->isChecked());
        QCOMPARE(file->text(), QString::fromLatin1(kLiveStreamAddress.data()));
        QVERIFY(file->isEnabled());
        for (const char* name : {"washuffle", "waclear", "jingles", "hvrint", "jnglist"})
            QVERIFY2(!Named<QCheckBox>(editor, name)->isEnabled(), name);
        for (const char* name : {"cmdbrowsefile", "cmdbrowselist", "cmdbrowsehvr"})
            QVERIFY2(!Named<QPushButton>(editor, name)->isEnabled(), name);
        QVERIFY(Named<QCheckBox>(editor, "cuejob")->isEnabled());

        TypeOver(file, QStringLiteral("x"));
        QVERIFY(!live->isChecked());
        QVERIFY(!file_box->isChecked());
        QCOMPARE(file->text(), QString());
        QVERIFY(Named<QCheckBox>(editor, "washuffle")->isEnabled());
    }

    // A click into the name field selects its whole text, so that typing replaces it; the
    // jingle list's field takes what is typed into it key by key.
    void TheFieldsSelectTheirTextAndTakeTyping()
    {
        QWidget* editor = OpenNewJob();
        QVERIFY(editor != nullptr);
        auto* name = Named<QLineEdit>(editor, "txtjobname");
        Named<QCheckBox>(editor, "washuffle")->setFocus();
        QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(5, name->height() / 2));
        QVERIFY(WaitUntil([&] { return name->selectedText() == QStringLiteral("Job 4"); }));

        ClickBox(Named<QCheckBox>(editor, "jnglist"));
        auto* list = Named<QLineEdit>(editor, "txtjnglist");
        QVERIFY(list->isEnabled());
        TypeOver(list, QStringLiteral("/lists/morning.jls"));
        QCOMPARE(list->text(), QStringLiteral("/lists/morning.jls"));
    }

    // A refused field: the real box with the check's text and OK, the editor left open and the
    // field's text red.
    void SaveRefusesAnIntervalOutOfRangeAndMarksItRed()
    {
        QWidget* editor = OpenNewJob();
        QVERIFY(editor != nullptr);
        ClickBox(Named<QCheckBox>(editor, "jingleint"));
        auto* interval = Named<QLineEdit>(editor, "txtjingleint");
        QVERIFY(interval->isEnabled());
        TypeOver(interval, QStringLiteral("7000"));
        // No more than three characters are taken.
        QCOMPARE(interval->text(), QStringLiteral("700"));

        BoxAnswerer ok([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Jingle playing intervals must be an integer "
                                                "value between 1 and 600."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Input error"));
            QCOMPARE(box.icon(), QMessageBox::Information);
            QCOMPARE(int(box.standardButtons()), int(QMessageBox::Ok));
            box.button(QMessageBox::Ok)->click();
        });
        Click(Named<QPushButton>(editor, "cmdsave"));
        QVERIFY(ok.Seen());
        QVERIFY(editor->isVisible());
        QCOMPARE(interval->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(QString::fromStdString(program_->Read(keys::kJobs, keys::jobs::kJobno)),
                 QStringLiteral("3"));
    }

    // The schedule dialog over the editor: looping daily at a time picked in the time picker,
    // saved into the editor's summary; then Enter in the name field saves the job, and the Jobs
    // window lists it.
    void AScheduleChosenInTheDialogAndEnterSavesTheJob()
    {
        QWidget* editor = OpenNewJob();
        QVERIFY(editor != nullptr);
        QWidget* schedule = OpenSchedule(editor);
        QVERIFY(schedule != nullptr);
        QCOMPARE(schedule->windowTitle(), QStringLiteral("Job Time / Date Settings"));
        QCOMPARE(schedule->parentWidget(), editor);
        QVERIFY(QApplication::activeModalWidget() == schedule);

        auto* date = schedule->findChild<QDateEdit*>();
        auto* time = schedule->findChild<QTimeEdit*>();
        auto* placeholder = schedule->findChild<QComboBox*>();
        QVERIFY(date != nullptr && time != nullptr && placeholder != nullptr);
        QCOMPARE(date->displayFormat(), QStringLiteral("dd MMMM yyyy"));
        QVERIFY(date->calendarPopup());
        QCOMPARE(date->minimumDate(), QDate::currentDate());
        // Its calendar shows the days it does not offer greyed.
        const QCalendarWidget* calendar = date->calendarWidget();
        QVERIFY(calendar != nullptr);
        const QColor greyed = calendar->palette().color(QPalette::Disabled, QPalette::Text);
        QCOMPARE(calendar->dateTextFormat(QDate::currentDate().addDays(-1)).foreground().color(),
                 greyed);
        QVERIFY(!calendar->dateTextFormat(QDate::currentDate())
                     .hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(time->displayFormat(), QStringLiteral("HH:mm:ss"));
        QVERIFY(date->isVisible());
        QVERIFY(!placeholder->isVisible());

        // A day picked in the picker reaches the dialog.
        const QDate later = QDate::currentDate().addDays(3);
        date->setDate(later);
        auto& dialog = static_cast<ScheduleDialog&>(*program_->App().FindWindow("datetime"));
        QCOMPARE(dialog.date1.Value(), (Date{later.year(), later.month(), later.day()}));

        ClickBox(ByText<QCheckBox>(schedule, QStringLiteral("Loop job")));
        QVERIFY(!date->isVisible());
        QVERIFY(placeholder->isVisible() && !placeholder->isEnabled());
        QCOMPARE(placeholder->currentText(), QStringLiteral("No specific date set"));
        auto* daily = ByText<QRadioButton>(schedule, QStringLiteral("Daily"));
        QVERIFY(daily->isEnabled() && daily->isChecked());
        // Typed from the keyboard, digit by digit: each digit the picker takes reaches the
        // dialog, and showing it back must not put the cursor back to the start of the field.
        time->setFocus();
        // A click on the hours, between their two digits, as a person clicks into a field: it
        // takes the hours, so the digits typed replace them.
        const int between = time->fontMetrics().horizontalAdvance(QStringLiteral("1")) + 5;
        QTest::mouseClick(time->findChild<QLineEdit*>(), Qt::LeftButton, {},
                          QPoint(between, time->height() / 2));
        QCoreApplication::processEvents();
        for (const QChar digit : QStringLiteral("033333")) {
            QTest::keyClick(time, digit.toLatin1());
            // As between two keys of a person: the views refresh.
            QCoreApplication::processEvents();
        }
        QCOMPARE(time->time(), QTime(3, 33, 33));
        QCOMPARE(FormatTime(dialog.time1.Value()), std::string("03:33:33"));
        Click(ByText<QPushButton>(schedule, QStringLiteral("Save")));
        QVERIFY(!schedule->isVisible());
        QVERIFY(ByText<QLabel>(editor, QStringLiteral("Running daily at 03:33:33")) != nullptr);

        ClickBox(Named<QCheckBox>(editor, "washuffle"));
        auto* name = Named<QLineEdit>(editor, "txtjobname");
        TypeOver(name, QStringLiteral("Night loop"));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QCOMPARE(QString::fromStdString(program_->Read(keys::kJobs, keys::jobs::kJobno)),
                 QStringLiteral("4"));
        const std::string job = keys::JobKey(4);
        QCOMPARE(QString::fromStdString(program_->Read(job, keys::job::kJobname)),
                 QStringLiteral("Night loop"));
        QCOMPARE(QString::fromStdString(program_->Read(job, keys::job::kJobdate)),
                 QStringLiteral("d"));
        QCOMPARE(QString::fromStdString(program_->Read(job, keys::job::kJobtime)),
                 QStringLiteral("03:33:33"));
        QCOMPARE(QString::fromStdString(program_->Read(job, keys::job::kWashuffle)),
                 QStringLiteral("on"));
        auto* list = main_->findChild<QListWidget*>();
        QVERIFY(WaitUntil([&] { return list->count() == 4; }));
        QVERIFY2(list->item(3)->text().contains(QStringLiteral("Night loop")),
                 qPrintable(list->item(3)->text()));
    }

    // Refusals of the schedule dialog: each box as the user sees it, and the dialog going on
    // from its answer (the midnight refusal moves the time on by a second).
    void TheScheduleDialogsRefusalsAndWhatFollowsTheirAnswers()
    {
        QWidget* editor = OpenNewJob();
        QWidget* schedule = OpenSchedule(editor);
        QVERIFY(schedule != nullptr);
        ClickBox(ByText<QCheckBox>(schedule, QStringLiteral("Loop job")));
        ClickBox(ByText<QRadioButton>(schedule, QStringLiteral("Weekly")));
        auto* time = schedule->findChild<QTimeEdit*>();
        time->setTime(QTime(8, 0, 0));
        QPushButton* save = ByText<QPushButton>(schedule, QStringLiteral("Save"));

        BoxAnswerer no_day([](QMessageBox& box) {
            QCOMPARE(box.text(),
                     QStringLiteral("Choose at least one day of the week for a weekly job."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Input error"));
            QCOMPARE(box.icon(), QMessageBox::Information);
            box.button(QMessageBox::Ok)->click();
        });
        Click(save);
        QVERIFY(no_day.Seen());
        QVERIFY(schedule->isVisible());

        time->setTime(QTime(0, 0, 0));
        BoxAnswerer midnight([](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), QStringLiteral("Midnight Job"));
            QCOMPARE(box.text(), QStringLiteral("If you want to schedule jobs at midnight, "
                                                "schedule them at least one second after 00:00"));
            box.button(QMessageBox::Ok)->click();
        });
        Click(save);
        QVERIFY(midnight.Seen());
        QVERIFY(schedule->isVisible());
        QCOMPARE(time->time(), QTime(0, 0, 1));

        // Cancel leaves the editor's schedule as it was.
        const auto& e = static_cast<const JobEditor&>(*program_->App().FindWindow("jobedit"));
        const std::string summary = e.lbldatetime.Text();
        Click(ByText<QPushButton>(schedule, QStringLiteral("Cancel")));
        QVERIFY(!schedule->isVisible());
        QVERIFY(editor->isVisible());
        QCOMPARE(e.lbldatetime.Text(), summary);
    }

    // The tick goes on while the editor and its schedule dialog stand open: the passes come at
    // their pace and the Jobs window's clock goes round.
    void TheSchedulerRunsWhileTheDialogsAreOpen()
    {
        QWidget* editor = OpenNewJob();
        QWidget* schedule = OpenSchedule(editor);
        QVERIFY(schedule != nullptr && schedule->isVisible());
        const MainWindows& w = program_->App().Windows();
        const long readings = program_->TheClock().Readings();
        const std::string second = w.jobs.lbltime.Text();
        // A pass every 100 ms reads the clock, and the clock line moves on each second.
        QVERIFY(WaitUntil([&] {
            return program_->TheClock().Readings() >= readings + 5 &&
                   w.jobs.lbltime.Text() != second;
        }));
        QVERIFY(ByText<QLabel>(main_, Q(w.jobs.lbltime.Text())) != nullptr);
        QVERIFY(schedule->isVisible() && editor->isVisible());
    }

    // The configuration window (Ctrl+P) shows the store; its interlock, a refused silence wait
    // (its box, the field red, the window open), then a good one saved.
    void TheConfigurationWindowRefusesAShortSilenceWaitThenSaves()
    {
        Store& store = program_->TheStore();
        store.WriteValue(LM, keys::kTessaril, keys::root::kSilencedet, "30");
        store.WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, "512");
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        QTest::keyClick(main_, Qt::Key_P, Qt::ControlModifier);
        QWidget* config = program_->Window("tessarilcfg");
        QVERIFY(config != nullptr && config->isVisible());
        QCOMPARE(config->windowTitle(), QStringLiteral("Tessaril Configuration"));
        QVERIFY(ByText<QLabel>(config, QStringLiteral("Tessaril Version : 2.1.0")) != nullptr);
#ifdef _WIN32
        QCOMPARE(Named<QCheckBox>(config, "autoload")->text(),
                 QStringLiteral("Automatically start with Windows"));
#else
        QCOMPARE(Named<QCheckBox>(config, "autoload")->text(),
                 QStringLiteral("Automatically start at login"));
#endif
        QCOMPARE(Named<QLineEdit>(config, "txttrimlog")->text(), QStringLiteral("512"));
        auto* silence = Named<QCheckBox>(config, "silencedet");
        auto* wait = Named<QLineEdit>(config, "txtsilencedet");
        QVERIFY(silence->isChecked());
        QCOMPARE(wait->text(), QStringLiteral("30"));
        QVERIFY(wait->isEnabled());
        QVERIFY(Named<QCheckBox>(config, "logevents")->isChecked());

        ClickBox(silence);
        QVERIFY(!wait->isEnabled());
        ClickBox(silence);
        QVERIFY(wait->isEnabled());
        TypeOver(wait, QStringLiteral("4"));
        BoxAnswerer ok([](QMessageBox& box) {
            QCOMPARE(box.text(), QStringLiteral("Please enter a valid waiting interval, an "
                                                "integer between 5 and 600 seconds."));
            QCOMPARE(box.windowTitle(), QStringLiteral("Error"));
            box.button(QMessageBox::Ok)->click();
        });
        Click(Named<QPushButton>(config, "cmdsave"));
        QVERIFY(ok.Seen());
        QVERIFY(config->isVisible());
        QCOMPARE(wait->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));

        TypeOver(wait, QStringLiteral("45"));
        Click(Named<QPushButton>(config, "cmdsave"));
        QVERIFY(!config->isVisible());
        QCOMPARE(QString::fromStdString(program_->Read(keys::kTessaril, keys::root::kSilencedet)),
                 QStringLiteral("45"));
        QCOMPARE(QString::fromStdString(program_->App().Windows().jobs.silencedet.Text()),
                 QStringLiteral("45"));
    }

private:
    // "New job" clicked on the Jobs window: the editor's window once shown.
    QWidget* OpenNewJob()
    {
        QPushButton* button = ByText<QPushButton>(main_, QStringLiteral("New job"));
        if (button == nullptr)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* editor = program_->Window("jobedit");
        return editor != nullptr && editor->isVisible() ? editor : nullptr;
    }

    QWidget* OpenSchedule(QWidget* editor)
    {
        if (editor == nullptr)
            return nullptr;
        auto* button = ByText<QPushButton>(editor, QStringLiteral("C&hange date / time"));
        if (button == nullptr)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* schedule = program_->Window("datetime");
        return schedule != nullptr && schedule->isVisible() ? schedule : nullptr;
    }

    std::unique_ptr<GuiProgram> program_;
    QWidget* main_ = nullptr;
};

QTEST_MAIN(JobDialogsTest)
#include "JobDialogsTest.moc"
