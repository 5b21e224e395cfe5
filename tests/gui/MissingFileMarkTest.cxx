// A path typed into the job editor or the edit-file window that names a file that is not there
// is marked while it is typed: red, with the tooltip "File not found". The mark goes as soon as
// the path names a file that is there (or a stream), and it never stops Save: a file on a share
// may appear later.
#include "GuiHarness.hxx"

#include "store/JobKeys.hxx"
#include "store/RotationKeys.hxx"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <memory>

using namespace tessaril;
using tessaril::testing::ByText;
using tessaril::testing::GuiProgram;
using tessaril::testing::WaitUntil;

namespace
{

constexpr Root LM = Root::LocalMachine;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

void TypeOver(QLineEdit* field, const QString& text)
{
    QVERIFY(field != nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

bool Marked(const QLineEdit* field)
{
    return field->palette().color(QPalette::Active, QPalette::Text) == QColor(255, 0, 0) &&
           field->toolTip() == QStringLiteral("File not found");
}

bool Unmarked(const QLineEdit* field)
{
    return field->palette().color(QPalette::Active, QPalette::Text) == QColor(0, 0, 0) &&
           field->toolTip().isEmpty();
}

} // namespace

class MissingFileMarkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        program_ = std::make_unique<GuiProgram>();
        QVERIFY(program_->Build([](Store& store) {
            store.WriteValue(LM, keys::kJingles, "jngno", "1");
            store.WriteValue(LM, keys::kJingles, "jng1", "/nowhere/gone.mp3");
        }));
        QCOMPARE(program_->App().Start(), StartupResult::Started);
        main_ = program_->Window("main");
        QVERIFY(main_ != nullptr && main_->isVisible());
        there_ = (program_->Folder() / "there.mp3").string();
        std::ofstream(there_) << "x";
        playlist_ = (program_->Folder() / "there.m3u").string();
        std::ofstream(playlist_) << "#EXTM3U\n";
    }
    void cleanup() { program_.reset(); }

    // Each path field of the editor, key by key: a file that is there, one that is not, a
    // stream; and the job saved with the missing path all the same.
    void TheJobEditorMarksAMissingFileAndStillSaves()
    {
        QTest::mouseClick(ByText<QPushButton>(main_, QStringLiteral("New job")), Qt::LeftButton);
        QWidget* editor = program_->Window("jobedit");
        QVERIFY(editor != nullptr && editor->isVisible());
        const struct {
            const char* box;
            const char* field;
            std::string there;
        } paths[] = {{"wafile", "txtwafile", there_},
                     {"walist", "txtwalist", playlist_},
                     {"jnglist", "txtjnglist", there_},
                     {"hvrlist", "txthvrlist", there_}};
        for (const auto& p : paths) {
            QTest::mouseClick(editor->findChild<QCheckBox*>(p.box), Qt::LeftButton, Qt::NoModifier,
                              QPoint(7, 7));
            auto* field = editor->findChild<QLineEdit*>(p.field);
            QVERIFY2(field != nullptr && field->isEnabled(), p.field);
            QVERIFY2(Unmarked(field), p.field);
            TypeOver(field, Q(p.there));
            QVERIFY2(Unmarked(field), p.field);
            // One more letter, and it names nothing.
            QTest::keyClicks(field, QStringLiteral("x"));
            QVERIFY2(Marked(field), p.field);
            QTest::keyClick(field, Qt::Key_Backspace);
            QVERIFY2(Unmarked(field), p.field);
        }
        auto* file = editor->findChild<QLineEdit*>("txtwafile");
        TypeOver(file, QStringLiteral("http://radio.example/live"));
        QVERIFY(Unmarked(file));
        TypeOver(file, QStringLiteral("/share/news/late.mp3"));
        QVERIFY(Marked(file));

        QTest::mouseClick(editor->findChild<QPushButton*>("cmdsave"), Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QCOMPARE(Q(program_->Read(keys::kJobs, keys::jobs::kJobno)), QStringLiteral("1"));
        QCOMPARE(Q(program_->Read(keys::JobKey(1), keys::job::kWafile)),
                 QStringLiteral("/share/news/late.mp3"));

        // Opened again, the stored path that is still missing is marked from the start; a new
        // job's fields are not.
        auto* jobs = main_->findChild<QListWidget*>();
        QVERIFY(jobs != nullptr);
        QVERIFY(WaitUntil([&] { return jobs->count() == 1; })); // the next pass lists it
        QTest::mouseClick(jobs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          jobs->visualItemRect(jobs->item(0)).center());
        QTest::mouseClick(ByText<QPushButton>(main_, QStringLiteral("Edit Job")), Qt::LeftButton);
        QVERIFY(editor->isVisible());
        QVERIFY(Marked(editor->findChild<QLineEdit*>("txtwafile")));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::mouseClick(ByText<QPushButton>(main_, QStringLiteral("New job")), Qt::LeftButton);
        QVERIFY(editor->isVisible());
        QVERIFY(Unmarked(editor->findChild<QLineEdit*>("txtwafile")));
    }

    // The item's present file that has gone is marked; so is a new path while it names
    // nothing, and Save takes it.
    void TheEditFileWindowMarksAMissingFileAndStillSaves()
    {
        QTest::mouseClick(ByText<QPushButton>(main_, QStringLiteral("Jingles")), Qt::LeftButton);
        QWidget* jingles = program_->Window("jingles");
        QVERIFY(jingles != nullptr && jingles->isVisible());
        auto* list = jingles->findChild<QListWidget*>();
        const QPoint line = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QWidget* edit = program_->Window("editjnghvr");
        QVERIFY(edit != nullptr && edit->isVisible());
        auto* present = ByText<QLineEdit>(edit, QStringLiteral("/nowhere/gone.mp3"));
        QVERIFY(present != nullptr);
        QVERIFY(Marked(present));
        QLineEdit* new_path = nullptr;
        for (auto* box : edit->findChildren<QLineEdit*>())
            if (box != present)
                new_path = box;
        QVERIFY(new_path != nullptr && Unmarked(new_path));

        QTest::keyClicks(new_path, Q(there_));
        QVERIFY(Unmarked(new_path));
        QTest::keyClicks(new_path, QStringLiteral(".old"));
        QVERIFY(Marked(new_path));
        QTest::mouseClick(ByText<QPushButton>(edit, QStringLiteral("&Save")), Qt::LeftButton);
        QVERIFY(!edit->isVisible());
        QCOMPARE(Q(program_->Read(keys::kJingles, "jng1")), Q(there_ + ".old"));
    }

private:
    std::unique_ptr<GuiProgram> program_;
    QWidget* main_ = nullptr;
    std::string there_;
    std::string playlist_;
};

QTEST_MAIN(MissingFileMarkTest)
#include "MissingFileMarkTest.moc"
