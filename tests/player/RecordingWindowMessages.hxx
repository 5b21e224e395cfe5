// A window-message transport that records every request and answers from a script: one
// window of the player's class (or none), replies per message, a menu, a title, and requests
// that get no answer.
#pragma once

#include "player/WindowMessages.hxx"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tessaril::test
{

struct Request {
    enum class Kind { find, send, post, copy_data, menu_state, title };
    Kind kind = Kind::find;
    std::string class_name; // find
    WindowHandle window;
    unsigned message = 0; // send, post
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    std::uintptr_t data_kind = 0; // copy_data
    std::string bytes;
    unsigned command = 0; // menu_state

    friend bool operator==(const Request&, const Request&) = default;
};

std::ostream& operator<<(std::ostream& out, const Request& request);

// Shorthands for expected requests to the scripted window.
Request SendOf(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
Request PostOf(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
Request CopyDataOf(std::uintptr_t data_kind, std::string bytes);
Request MenuStateOf(unsigned command);

class RecordingWindowMessages final : public WindowMessages
{
public:
    static constexpr WindowHandle kWindow{0x5a5a};
    static constexpr char kClass[] = "Winamp v1.x";

    // Scripting. Unscripted sends answer 0; an unscripted menu item is missing.
    void SetWindowPresent(bool present) { present_ = present; }
    void SetReply(unsigned message, std::uintptr_t wparam, std::intptr_t lparam,
                  std::optional<std::intptr_t> reply);
    void SetVersion(std::intptr_t number) { SetReply(kWmUser, 0, 0, number); }
    // Every send and copy-data record goes unanswered, as a hung window's would.
    void SetAnswering(bool answering) { answering_ = answering; }
    void SetMenuState(unsigned command, std::optional<unsigned> flags);
    void SetTitle(std::string title) { title_ = std::move(title); }
    // Posts after the first n fail, as to a full queue.
    void SetPostsAccepted(std::size_t n) { posts_accepted_ = n; }

    const std::vector<Request>& Requests() const { return requests_; }
    // The requests other than window look-ups, which every operation makes.
    std::vector<Request> Messages() const;
    void Clear() { requests_.clear(); }

    std::optional<WindowHandle> FindTopLevelWindow(std::string_view class_name) override;
    std::optional<std::intptr_t> Send(WindowHandle window, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam) override;
    bool Post(WindowHandle window, unsigned message, std::uintptr_t wparam,
              std::intptr_t lparam) override;
    std::optional<std::intptr_t> SendCopyData(WindowHandle window, std::uintptr_t data_kind,
                                              std::string_view bytes) override;
    std::optional<unsigned> WindowMenuItemState(WindowHandle window, unsigned command) override;
    std::optional<std::string> WindowTitle(WindowHandle window) override;
    // Latin-1, as the Western ANSI code page has it for these characters.
    std::string ToEightBit(std::string_view utf8) override;

private:
    bool present_ = true;
    bool answering_ = true;
    std::size_t posts_accepted_ = SIZE_MAX;
    std::size_t posts_ = 0;
    std::map<std::tuple<unsigned, std::uintptr_t, std::intptr_t>, std::optional<std::intptr_t>>
        replies_;
    std::map<unsigned, std::optional<unsigned>> menu_;
    std::string title_ = "1. Artist - Title - Winamp";
    std::vector<Request> requests_;
};

} // namespace tessaril::test
