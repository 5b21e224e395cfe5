/*
 * Plays the player's window for tests: each call that would reach a window is logged first and
 * then answered from scripted state, so refused or unanswered requests show up too. The builders
 * make the requests a test expects, and most calls here fill the log with the same builders, so
 * the two can be compared field by field. A script must be set before the call it should affect.
 * Clearing the log leaves the script and the count of posts as they were.
 */
#include "RecordingWindowMessages.hxx"

#include <utility>

namespace tessaril::test
{

namespace
{

const char* KindName(Request::Kind kind)
{
    switch (kind) {
    case Request::Kind::find:
        return "find";
    case Request::Kind::send:
        return "send";
    case Request::Kind::post:
        return "post";
    case Request::Kind::copy_data:
        return "copy_data";
    case Request::Kind::menu_state:
        return "menu_state";
    case Request::Kind::title:
        return "title";
    }
    return "?";
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Request& r)
{
    out << KindName(r.kind) << "{";
    switch (r.kind) {
    case Request::Kind::find:
        out << '"' << r.class_name << '"';
        break;
    case Request::Kind::send:
    case Request::Kind::post:
        out << "msg=" << r.message << " w=" << r.wparam << " l=" << r.lparam;
        break;
    case Request::Kind::copy_data:
        out << "kind=" << r.data_kind << " count=" << r.bytes.size() << " bytes=";
        // Bytes are printed as numbers so that a closing zero can be seen. Going through unsigned
        // char shows 0xE9 as 233, not as a negative number where char is signed.
        for (const char c : r.bytes)
            out << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
        break;
    case Request::Kind::menu_state:
        out << "command=" << r.command;
        break;
    case Request::Kind::title:
        break;
    }
    return out << "}";
}

// Fields left unset keep their defaults, which matters because equality compares the whole
// Request.
Request SendOf(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    Request r;
    r.kind = Request::Kind::send;
    r.window = RecordingWindowMessages::kWindow;
    r.message = message;
    r.wparam = wparam;
    r.lparam = lparam;
    return r;
}

Request PostOf(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    Request r = SendOf(message, wparam, lparam);
    r.kind = Request::Kind::post;
    return r;
}

Request CopyDataOf(std::uintptr_t data_kind, std::string bytes)
{
    Request r;
    r.kind = Request::Kind::copy_data;
    r.window = RecordingWindowMessages::kWindow;
    r.data_kind = data_kind;
    r.bytes = std::move(bytes);
    return r;
}

Request MenuStateOf(unsigned command)
{
    Request r;
    r.kind = Request::Kind::menu_state;
    r.window = RecordingWindowMessages::kWindow;
    r.command = command;
    return r;
}

// A reply is used only when all three numbers match. A second call for them replaces the first,
// and an empty reply makes just that message go unanswered.
void RecordingWindowMessages::SetReply(unsigned message, std::uintptr_t wparam,
                                       std::intptr_t lparam, std::optional<std::intptr_t> reply)
{
    replies_[{message, wparam, lparam}] = reply;
}

void RecordingWindowMessages::SetMenuState(unsigned command, std::optional<unsigned> flags)
{
    menu_[command] = flags;
}

std::vector<Request> RecordingWindowMessages::Messages() const
{
    std::vector<Request> result;
    for (const auto& r : requests_) {
        if (r.kind != Request::Kind::find)
            result.push_back(r);
    }
    return result;
}

std::optional<WindowHandle> RecordingWindowMessages::FindTopLevelWindow(std::string_view class_name)
{
    Request r;
    r.kind = Request::Kind::find;
    r.class_name = class_name;
    // Logged before the checks, so a failed look-up still counts as a request.
    requests_.push_back(r);
    if (!present_ || class_name != kClass)
        return std::nullopt;
    return kWindow;
}

std::optional<std::intptr_t> RecordingWindowMessages::Send(WindowHandle window, unsigned message,
                                                           std::uintptr_t wparam,
                                                           std::intptr_t lparam)
{
    Request r = SendOf(message, wparam, lparam);
    // The handle actually passed replaces the builder's kWindow, so a message to a wrong window
    // differs from the expected one.
    r.window = window;
    requests_.push_back(r);
    if (!answering_ || window != kWindow)
        return std::nullopt;
    const auto it = replies_.find({message, wparam, lparam});
    // No entry answers 0, while an entry holding nullopt comes back as no answer.
    return it == replies_.end() ? std::optional<std::intptr_t>(0) : it->second;
}

bool RecordingWindowMessages::Post(WindowHandle window, unsigned message, std::uintptr_t wparam,
                                   std::intptr_t lparam)
{
    Request r = PostOf(message, wparam, lparam);
    r.window = window;
    requests_.push_back(r);
    // With a limit of 2 the counter reads 0, 1 and 2 on three posts, so the third fails though it
    // is logged. Posts to another window are not counted.
    return window == kWindow && posts_++ < posts_accepted_;
}

std::optional<std::intptr_t> RecordingWindowMessages::SendCopyData(WindowHandle window,
                                                                   std::uintptr_t data_kind,
                                                                   std::string_view bytes)
{
    Request r = CopyDataOf(data_kind, std::string(bytes));
    r.window = window;
    requests_.push_back(r);
    if (!answering_ || window != kWindow)
        return std::nullopt;
    return 0;
}

std::optional<unsigned> RecordingWindowMessages::WindowMenuItemState(WindowHandle window,
                                                                     unsigned command)
{
    Request r = MenuStateOf(command);
    r.window = window;
    requests_.push_back(r);
    // A missing item is a successful answer of 0xFFFFFFFF; a scripted nullopt is a failed query.
    const auto it = menu_.find(command);
    if (window != kWindow || it == menu_.end())
        return 0xFFFFFFFFu;
    return it->second;
}

std::optional<std::string> RecordingWindowMessages::WindowTitle(WindowHandle window)
{
    Request r;
    r.kind = Request::Kind::title;
    r.window = window;
    requests_.push_back(r);
    if (window != kWindow)
        return std::nullopt;
    return title_;
}

// A well-formed sequence gives one output byte: C3 A9 decodes to (3 << 6) | 0x29 = 0xE9, while E2
// 82 AC decodes to 0x20AC, too large for a byte, and gives a single '?'.
std::string RecordingWindowMessages::ToEightBit(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t code = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Checking the length first keeps the loop from reading past the end of a cut-off
        // sequence. A stray continuation byte has length 1 and is invalid at once.
        bool valid = length > 1 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Skip only the lead byte of a bad sequence, so C3 followed by 'a' gives "?a" and the
        // letter is kept.
        if (!valid)
            length = 1;
        out.push_back(valid && code <= 0xFF ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

} // namespace tessaril::test
