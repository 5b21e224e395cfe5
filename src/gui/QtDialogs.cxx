/*
 * Shows the program's message boxes and file choosers as modal Qt dialogs and turns their results
 * into the program's own types. ChooseFile and ChooseFiles both go through RunFileDialog, which
 * builds its filters with QtNameFilter; an empty result means that nothing was chosen. Owner picks
 * the window a dialog belongs to. Each call blocks in exec until the user has answered.
 */
#include "gui/QtDialogs.hxx"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <utility>

namespace tessaril
{

namespace
{

// None leaves the switch and, like a value outside the enumeration, ends as NoIcon.
QMessageBox::Icon QtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Exclamation:
        return QMessageBox::Warning;
    case BoxIcon::Critical:
        return QMessageBox::Critical;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Rewrites a semicolon-separated pattern list in Qt's form. Off Windows, "Audio" with "*.mp3;
// *.wav" becomes "Audio (*.mp3 *.MP3 *.wav *.WAV)".
std::string QtNameFilter(const std::string& description, const std::string& patterns)
{
    QStringList matched;
    for (const QString& part : Q(patterns).split(u';', Qt::SkipEmptyParts)) {
        QString pattern = part.trimmed();
        if (pattern.isEmpty())
            continue;
#ifndef _WIN32
        // Off Windows Qt takes this pattern literally and would leave out names without a dot.
        if (pattern == QStringLiteral("*.*")) {
            matched << QStringLiteral("*");
            continue;
        }
        matched << pattern;
        // File names may be case-sensitive here, so the capital form is added too. Mixed case such
        // as "Mp3" is not covered, and a pattern already in capitals gets no lower-case twin.
        if (pattern.toUpper() != pattern)
            matched << pattern.toUpper();
#else
        matched << pattern;
#endif
    }
    // An empty list, or one of only blanks and semicolons, falls back to all files.
    if (matched.isEmpty())
        matched << QStringLiteral("*");
    return description + " (" + matched.join(u' ').toStdString() + ")";
}

QtDialogs::QtDialogs(std::function<QWidget*(std::string_view owner)> owner_widget)
    : owner_widget_(std::move(owner_widget))
{
}

// A named owner counts only while it is visible; otherwise the dialog goes to the active window,
// which is null when the program has none, leaving the dialog without a parent.
QWidget* QtDialogs::Owner(std::string_view owner) const
{
    if (!owner.empty() && owner_widget_) {
        QWidget* named = owner_widget_(owner);
        if (named != nullptr && named->isVisible())
            return named;
    }
    return QApplication::activeWindow();
}

BoxAnswer QtDialogs::MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                                BoxButtons buttons)
{
    const bool question = buttons == BoxButtons::YesNo;
    QMessageBox box(QtIcon(icon), Q(title), Q(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Owner({}));
    // Texts come from files and the player (titles, paths): never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Enter therefore answers Yes to a question.
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    if (!question)
        return BoxAnswer::Ok;
    // Whatever is not an explicit Yes counts as No.
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

std::string QtDialogs::ChooseFile(const std::string& owner, FileMode mode, const std::string& title,
                                  const std::string& initial_name, const FileFilter& filter,
                                  const std::string& initial_folder,
                                  const std::string& default_extension)
{
    std::vector<std::string> chosen = RunFileDialog(owner, mode, false, title, initial_name, filter,
                                                    initial_folder, default_extension);
    // At most one path can come back, since several is false; no choice becomes an empty string.
    return chosen.empty() ? std::string() : std::move(chosen.front());
}

std::vector<std::string> QtDialogs::ChooseFiles(const std::string& owner, const std::string& title,
                                                const FileFilter& filter,
                                                const std::string& initial_folder,
                                                const std::string& default_extension)
{
    return RunFileDialog(owner, FileMode::Open, true, title, "", filter, initial_folder,
                         default_extension);
}

// Runs one chooser for both public calls. The list comes back empty when the user cancels or when
// a chosen path is too long, and callers cannot tell the two apart.
std::vector<std::string> QtDialogs::RunFileDialog(const std::string& owner, FileMode mode,
                                                  bool several, const std::string& title,
                                                  const std::string& initial_name,
                                                  const FileFilter& filter,
                                                  const std::string& initial_folder,
                                                  const std::string& default_extension)
{
    QFileDialog dialog(Owner(owner), Q(title), Q(initial_folder));
    const bool open = mode == FileMode::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Open: the files must exist. Save: any name in an existing folder; Qt asks before an
    // existing file is replaced.
    dialog.setFileMode(!open     ? QFileDialog::AnyFile
                       : several ? QFileDialog::ExistingFiles
                                 : QFileDialog::ExistingFile);
    // Hides the patterns QtNameFilter puts in parentheses, so the user sees just the descriptions.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const auto& [description, patterns] : filter)
        filters << Q(QtNameFilter(description, patterns));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }
    // Qt adds this extension to a typed name that has none.
    dialog.setDefaultSuffix(Q(default_extension));
    if (!initial_name.empty())
        dialog.selectFile(Q(initial_name));

    // Past this check at least one file is selected, which chosen.front() below relies on.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles()) {
        // Qt reports paths with forward slashes; callers get the platform's own separators. A path
        // of exactly kMaxPath characters still passes the check.
        const QString path = QDir::toNativeSeparators(file);
        // All or nothing: a list never takes half of what was picked.
        if (path.size() > kMaxPath) {
            QMessageBox box(QMessageBox::Warning, Q(title),
                            QStringLiteral("The path of the chosen file is longer than %1 "
                                           "characters. Choose a file with a shorter path.")
                                .arg(kMaxPath),
                            QMessageBox::Ok, Owner(owner));
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return {};
        }
        chosen.push_back(path.toStdString());
    }
    // The next dialog opens where this one ended.
    QDir::setCurrent(QFileInfo(QString::fromStdString(chosen.front())).absolutePath());
    // The working directory just changed is the whole process's, so relative paths used elsewhere
    // follow it too. The early returns above skip that step.
    return chosen;
}

} // namespace tessaril
