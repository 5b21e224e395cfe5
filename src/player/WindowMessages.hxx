// Window messages to another program's top-level window: what WinampPlayer needs of the
// platform, in types that do not depend on it. The Win32 adapter bounds every sent message
// (SendMessageTimeout); a message that gets no answer within the bound, or whose window went
// away meanwhile, returns no reply, and callers treat it as if the window were missing.
// Called from the user-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaril
{

// An opaque window handle; only the adapter that gave it knows what it means.
struct WindowHandle {
    std::uintptr_t value = 0;
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

class WindowMessages
{
public:
    virtual ~WindowMessages() = default;

    // The top-level window of that window class, if there is one.
    virtual std::optional<WindowHandle> FindTopLevelWindow(std::string_view class_name) = 0;

    // Sends a message and waits (boundedly) for the window's reply; nothing when it did not
    // answer.
    virtual std::optional<std::intptr_t> Send(WindowHandle window, unsigned message,
                                              std::uintptr_t wparam, std::intptr_t lparam) = 0;

    // Queues a message to the window without waiting. False when it could not be queued.
    virtual bool Post(WindowHandle window, unsigned message, std::uintptr_t wparam,
                      std::intptr_t lparam) = 0;

    // Sends a copy-data record (WM_COPYDATA): data kind, then the bytes exactly as given, so
    // their count is bytes.size(). Nothing when the window did not answer.
    virtual std::optional<std::intptr_t> SendCopyData(WindowHandle window, std::uintptr_t data_kind,
                                                      std::string_view bytes) = 0;

    // The state flags of the item with that command number in the window's window (system)
    // menu. A missing menu or item gives flags that are never the check mark alone (the
    // platform's 0xFFFFFFFF); nothing when the query itself failed.
    virtual std::optional<unsigned> WindowMenuItemState(WindowHandle window, unsigned command) = 0;

    // The window's title text in UTF-8; nothing when the window is gone.
    virtual std::optional<std::string> WindowTitle(WindowHandle window) = 0;

    // A UTF-8 text in the 8-bit character set the other program reads (the ANSI code page on
    // Windows): one byte per character, '?' for a character that set does not have.
    virtual std::string ToEightBit(std::string_view utf8) = 0;
};

// Message numbers of the platform's window-message interface.
inline constexpr unsigned kWmClose = 0x0010;
inline constexpr unsigned kWmCopyData = 0x004A;
inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned kWmUser = 0x0400;
// The menu-item state flag of a check mark.
inline constexpr unsigned kMenuChecked = 0x0008;

} // namespace tessaril
