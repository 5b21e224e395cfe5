// Answering the program's file dialogs as a user would: waits for the next modal file dialog
// and hands it over, and types a name (or several, each in quotes) into it and presses its
// accept button.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <utility>

namespace tessaril::testing
{

// Waits for the next modal file dialog and hands it over; gives up after ms.
class FileDialogAnswerer
{
public:
    explicit FileDialogAnswerer(std::function<void(QFileDialog&)> answer, int ms = 5000)
        : answer_(std::move(answer)), limit_ms_(ms)
    {
        elapsed_.start();
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                poll_.stop();
                seen_ = true;
                answer_(*dialog);
                // A check that failed inside must not leave the dialog waiting for ever.
                QPointer<QFileDialog> left(dialog);
                QTimer::singleShot(1000, dialog, [left] {
                    if (left && left->isVisible() && QApplication::activeModalWidget() == left)
                        left->reject();
                });
            } else if (elapsed_.elapsed() > limit_ms_) {
                poll_.stop();
            }
        });
        poll_.start(10);
    }
    bool Seen() const { return seen_; }

private:
    std::function<void(QFileDialog&)> answer_;
    int limit_ms_;
    QElapsedTimer elapsed_;
    QTimer poll_;
    bool seen_ = false;
};

// Types name into the dialog's file name box and presses its accept button.
inline void TypeAndAccept(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(name);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons != nullptr);
    QPushButton* accept =
        buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                       : QDialogButtonBox::Open);
    QVERIFY(accept != nullptr);
    accept->click();
}

} // namespace tessaril::testing
