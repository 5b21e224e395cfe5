// Message boxes and the file chooser. Both are modal and answer synchronously; the live
// adapter keeps the timers running while a box is open.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessaril {

enum class BoxIcon { None, Information, Question, Exclamation, Critical };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// The words a box is described by where one is written out as text (a transcript, a console).
constexpr const char* BoxIconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return "information";
    case BoxIcon::Question:
        return "question";
    case BoxIcon::Exclamation:
        return "exclamation";
    case BoxIcon::Critical:
        return "critical";
    case BoxIcon::None:
        break;
    }
    return "none";
}

constexpr const char* BoxButtonsName(BoxButtons buttons)
{
    return buttons == BoxButtons::YesNo ? "YesNo" : "OK";
}

constexpr const char* BoxAnswerName(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Yes:
        return "Yes";
    case BoxAnswer::No:
        return "No";
    case BoxAnswer::Ok:
        break;
    }
    return "OK";
}

enum class FileMode { Open = 1, Save = 2 };

// Pairs of description and pattern ("MP3 Files (*.mp3)", "*.mp3"); the first is selected.
using FileFilter = std::vector<std::pair<std::string, std::string>>;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual BoxAnswer MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                                 BoxButtons buttons) = 0;

    // The full path chosen (at most 250 characters), or "" when cancelled or failed.
    // Open: the file must exist. Save: the folder must exist, and an existing file is only
    // returned after the user agreed to replace it.
    virtual std::string ChooseFile(const std::string& owner, FileMode mode,
                                   const std::string& title, const std::string& initial_name,
                                   const FileFilter& filter, const std::string& initial_folder,
                                   const std::string& default_extension) = 0;

    // An open dialog in which several files can be chosen at once: their full paths in the
    // order the dialog gives them, none when cancelled or failed. A platform whose dialog takes
    // one file at a time offers ChooseFile's.
    virtual std::vector<std::string> ChooseFiles(const std::string& owner, const std::string& title,
                                                 const FileFilter& filter,
                                                 const std::string& initial_folder,
                                                 const std::string& default_extension)
    {
        std::string path =
            ChooseFile(owner, FileMode::Open, title, "", filter, initial_folder, default_extension);
        if (path.empty())
            return {};
        return {std::move(path)};
    }
};

} // namespace tessaril
