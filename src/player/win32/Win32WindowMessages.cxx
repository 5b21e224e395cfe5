/*
 * Reaches another program's window through sent messages, posted messages and direct queries of
 * its menu and title. Sends, copied data and the lookup's probe share one path, Bounded, which
 * keeps in hung_ the last window that gave no answer and clears it when that window replies.
 * FindTopLevelWindow chooses its wait from that record. Posting and the menu and title queries
 * leave the record alone.
 */
#include "player/win32/Win32WindowMessages.hxx"

#include "platform/win32/WideText.hxx"

#include <windows.h>

#include <string>

namespace tessaril
{

namespace
{

HWND ToHwnd(WindowHandle window)
{
    return reinterpret_cast<HWND>(window.value);
}

} // namespace

Win32WindowMessages::Win32WindowMessages(unsigned bound_ms, unsigned hung_probe_ms)
    : bound_ms_(bound_ms), hung_probe_ms_(hung_probe_ms)
{
}

std::optional<std::intptr_t> Win32WindowMessages::Bounded(WindowHandle window, unsigned message,
                                                          std::uintptr_t wparam,
                                                          std::intptr_t lparam, unsigned wait_ms)
{
    DWORD_PTR result = 0;
    // SMTO_NORMAL, not SMTO_BLOCK: messages sent to our own windows meanwhile are still
    // handled, so a player that asks us something while we wait cannot deadlock us.
    const LRESULT answered = ::SendMessageTimeoutW(
        ToHwnd(window), message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam),
        SMTO_NORMAL | SMTO_ABORTIFHUNG, wait_ms, &result);
    // Zero covers a timeout and any other failure, such as a handle whose window is gone. The
    // window's own reply arrives in result, so a reply of 0 still comes back as a value.
    if (answered == 0) {
        hung_ = window;
        return std::nullopt;
    }
    if (hung_ == window)
        hung_ = {};
    return static_cast<std::intptr_t>(result);
}

std::optional<WindowHandle> Win32WindowMessages::FindTopLevelWindow(std::string_view class_name)
{
    const std::wstring name = WideFromUtf8(class_name);
    HWND found = ::FindWindowW(name.c_str(), nullptr);
    if (found == nullptr)
        return std::nullopt;
    const WindowHandle window{reinterpret_cast<std::uintptr_t>(found)};
    // With the defaults, a window that failed last time gets 20 ms here instead of 500; once it
    // answers, Bounded clears the record and the next lookup waits up to 500 again.
    const unsigned wait = hung_ == window ? hung_probe_ms_ : bound_ms_;
    if (!Bounded(window, WM_NULL, 0, 0, wait))
        return std::nullopt;
    return window;
}

std::optional<std::intptr_t> Win32WindowMessages::Send(WindowHandle window, unsigned message,
                                                       std::uintptr_t wparam, std::intptr_t lparam)
{
    return Bounded(window, message, wparam, lparam, bound_ms_);
}

bool Win32WindowMessages::Post(WindowHandle window, unsigned message, std::uintptr_t wparam,
                               std::intptr_t lparam)
{
    return ::PostMessageW(ToHwnd(window), message, static_cast<WPARAM>(wparam),
                          static_cast<LPARAM>(lparam)) != 0;
}

std::optional<std::intptr_t> Win32WindowMessages::SendCopyData(WindowHandle window,
                                                               std::uintptr_t data_kind,
                                                               std::string_view bytes)
{
    std::string copy(bytes); // the record points at data we own for the whole call
    COPYDATASTRUCT record{};
    record.dwData = static_cast<ULONG_PTR>(data_kind);
    // The count is of the bytes given, with no terminating zero added: a 5-byte text is sent as 5.
    record.cbData = static_cast<DWORD>(copy.size());
    record.lpData = copy.empty() ? nullptr : copy.data();
    return Bounded(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), bound_ms_);
}

std::optional<unsigned> Win32WindowMessages::WindowMenuItemState(WindowHandle window,
                                                                 unsigned command)
{
    if (!::IsWindow(ToHwnd(window)))
        return 0xFFFFFFFFu; // no window: no menu, never the check mark
    // FALSE asks for the menu as it stands; TRUE would reset it to the default one.
    HMENU menu = ::GetSystemMenu(ToHwnd(window), FALSE);
    if (menu == nullptr)
        return 0xFFFFFFFFu;
    // For a command the menu lacks this is -1, the same 0xFFFFFFFF as the returns above.
    return static_cast<unsigned>(::GetMenuState(menu, command, MF_BYCOMMAND));
}

std::optional<std::string> Win32WindowMessages::WindowTitle(WindowHandle window)
{
    HWND hwnd = ToHwnd(window);
    if (!::IsWindow(hwnd))
        return std::nullopt;
    // InternalGetWindowText reads the caption without sending WM_GETTEXT, which a hung player
    // would never answer.
    std::wstring title(512, L'\0');
    const int length = ::InternalGetWindowText(hwnd, title.data(), static_cast<int>(title.size()));
    // Zero can mean an empty caption or a window closed since the first check, so IsWindow is
    // asked again to tell them apart.
    if (length <= 0)
        return ::IsWindow(hwnd) ? std::optional<std::string>(std::string()) : std::nullopt;
    title.resize(static_cast<std::size_t>(length));
    return Utf8FromWide(title);
}

std::string Win32WindowMessages::ToEightBit(std::string_view utf8)
{
    return AnsiFromUtf8(utf8);
}

} // namespace tessaril
