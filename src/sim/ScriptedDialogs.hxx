// Message boxes and file dialogs answered from a script, for tests and tessaril-sim. Every box
// and dialog shown is recorded with what it showed and what it answered, so a test can check
// the exact texts; an observer sees each one as it is answered (tessaril-sim prints them).
//
// Each box takes the next queued answer, whatever its buttons; without one it gets Ok, or No
// when it asks Yes or No, and is recorded as unanswered. Each file dialog takes the next queued
// path; without one it is cancelled (""), recorded as unanswered.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tessaril
{

struct BoxRecord {
    std::string text;
    std::string title;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    BoxAnswer answer = BoxAnswer::Ok;
    bool unanswered = false;
};

struct FileDialogRecord {
    std::string owner;
    std::string title;
    FileMode mode = FileMode::Open;
    std::string initial_name;
    FileFilter filter;
    std::string initial_folder;
    std::string default_extension;
    std::string result;
    bool unanswered = false;
    // A dialog that takes several files: every path it returned (result is the first).
    bool several = false;
    std::vector<std::string> results;
};

class ScriptedDialogs : public Dialogs
{
public:
    // loop, when given, lets a queued answer take its time: the box stays open for that long
    // (in the loop's time), with timers firing, as a user who reads before clicking.
    explicit ScriptedDialogs(EventLoop* loop = nullptr) : loop_(loop) {}

    void QueueAnswer(BoxAnswer answer, double after_ms = 0);
    // The path the next file dialog returns ("" for a cancelled one).
    void QueueFile(std::string path, double after_ms = 0);
    // The paths the next file dialog returns: a dialog that takes one file gets the first.
    void QueueFiles(std::vector<std::string> paths, double after_ms = 0);

    BoxAnswer MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                         BoxButtons buttons) override;
    std::string ChooseFile(const std::string& owner, FileMode mode, const std::string& title,
                           const std::string& initial_name, const FileFilter& filter,
                           const std::string& initial_folder,
                           const std::string& default_extension) override;
    std::vector<std::string> ChooseFiles(const std::string& owner, const std::string& title,
                                         const FileFilter& filter,
                                         const std::string& initial_folder,
                                         const std::string& default_extension) override;

    const std::vector<BoxRecord>& Boxes() const { return boxes_; }
    const std::vector<FileDialogRecord>& FileDialogs() const { return file_dialogs_; }
    // Queued answers not taken yet: a script that expected more boxes than came.
    std::size_t PendingAnswers() const { return answers_.size(); }
    // Forgets the records (not the queues).
    void ClearRecords();

    void SetBoxObserver(std::function<void(const BoxRecord&)> observer);
    void SetFileObserver(std::function<void(const FileDialogRecord&)> observer);

private:
    template <typename T> struct Queued {
        T value;
        double after_ms;
    };

    void Wait(double ms);
    // Records the dialog and hands it the next queued paths.
    FileDialogRecord& TakeFiles(FileDialogRecord record);

    EventLoop* loop_;
    std::deque<Queued<BoxAnswer>> answers_;
    std::deque<Queued<std::vector<std::string>>> files_;
    std::vector<BoxRecord> boxes_;
    std::vector<FileDialogRecord> file_dialogs_;
    std::function<void(const BoxRecord&)> box_observer_;
    std::function<void(const FileDialogRecord&)> file_observer_;
};

} // namespace tessaril
