/*
 * Stands in for a user in front of message boxes and file dialogs. A script fills two queues, one
 * for boxes and one for file dialogs; each dialog shown takes the front entry of its queue, waits
 * out the entry's delay, fits the answer to what was asked, stores a record and then calls the
 * observer. Single and multiple file dialogs share one queue through TakeFiles, so paths must be
 * queued in the order the dialogs will open.
 */
#include "sim/ScriptedDialogs.hxx"

#include <utility>

namespace tessaril
{

void ScriptedDialogs::QueueAnswer(BoxAnswer answer, double after_ms)
{
    answers_.push_back({answer, after_ms});
}

void ScriptedDialogs::QueueFile(std::string path, double after_ms)
{
    // A single path is stored as a list of one, so either kind of file dialog can take it.
    files_.push_back({{std::move(path)}, after_ms});
}

void ScriptedDialogs::QueueFiles(std::vector<std::string> paths, double after_ms)
{
    files_.push_back({std::move(paths), after_ms});
}

void ScriptedDialogs::Wait(double ms)
{
    // Without a loop the delay is ignored and the answer comes at once.
    if (loop_ != nullptr && ms > 0)
        loop_->Pause(ms);
}

BoxAnswer ScriptedDialogs::MessageBox(const std::string& text, const std::string& title,
                                      BoxIcon icon, BoxButtons buttons)
{
    BoxRecord record{text, title, icon, buttons, BoxAnswer::Ok, false};
    if (answers_.empty()) {
        // The answer that does the least: dismissing, or declining a question.
        record.answer = buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        record.unanswered = true;
    } else {
        const auto queued = answers_.front();
        // The entry leaves the queue before the wait, because a timer firing meanwhile may open
        // another box, which must get the next answer and not this one. That inner box is then
        // also recorded first.
        answers_.pop_front();
        Wait(queued.after_ms);
        // A box answers only with one of its own buttons: a Yes or No queued for an OK box
        // is its OK, an OK queued for a question declines it.
        if (buttons == BoxButtons::Ok)
            record.answer = BoxAnswer::Ok;
        else
            record.answer = queued.value == BoxAnswer::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    boxes_.push_back(record);
    if (box_observer_)
        box_observer_(record);
    return record.answer;
}

FileDialogRecord& ScriptedDialogs::TakeFiles(FileDialogRecord record)
{
    if (files_.empty()) {
        record.unanswered = true;
    } else {
        auto queued = std::move(files_.front());
        files_.pop_front();
        Wait(queued.after_ms);
        record.results = std::move(queued.value);
        // Paths beyond the first are dropped, not kept for a later dialog: with a, b and c queued
        // together, a single-file dialog returns a and the next dialog takes the next entry.
        if (!record.several && record.results.size() > 1)
            record.results.resize(1);
        if (!record.results.empty())
            record.result = record.results.front();
    }
    file_dialogs_.push_back(std::move(record));
    if (file_observer_)
        file_observer_(file_dialogs_.back());
    // The reference points into file_dialogs_ and holds only until another dialog is recorded or
    // the records are cleared, so both callers copy what they need from it at once.
    return file_dialogs_.back();
}

std::string ScriptedDialogs::ChooseFile(const std::string& owner, FileMode mode,
                                        const std::string& title, const std::string& initial_name,
                                        const FileFilter& filter, const std::string& initial_folder,
                                        const std::string& default_extension)
{
    FileDialogRecord record;
    record.owner = owner;
    record.title = title;
    record.mode = mode;
    record.initial_name = initial_name;
    record.filter = filter;
    record.initial_folder = initial_folder;
    record.default_extension = default_extension;
    return TakeFiles(std::move(record)).result;
}

std::vector<std::string> ScriptedDialogs::ChooseFiles(const std::string& owner,
                                                      const std::string& title,
                                                      const FileFilter& filter,
                                                      const std::string& initial_folder,
                                                      const std::string& default_extension)
{
    FileDialogRecord asked;
    asked.owner = owner;
    asked.title = title;
    asked.filter = filter;
    asked.initial_folder = initial_folder;
    asked.default_extension = default_extension;
    asked.several = true;
    FileDialogRecord& record = TakeFiles(std::move(asked));
    // A cancelled dialog gives no paths at all.
    if (record.results.size() == 1 && record.results.front().empty())
        return {};
    return record.results;
}

void ScriptedDialogs::ClearRecords()
{
    boxes_.clear();
    file_dialogs_.clear();
}

void ScriptedDialogs::SetBoxObserver(std::function<void(const BoxRecord&)> observer)
{
    box_observer_ = std::move(observer);
}

void ScriptedDialogs::SetFileObserver(std::function<void(const FileDialogRecord&)> observer)
{
    file_observer_ = std::move(observer);
}

} // namespace tessaril
