// Window messages on Windows: FindWindow, SendMessageTimeout, PostMessage, WM_COPYDATA, the
// window menu's item states and the title.
//
// A player that stops answering must not freeze the scheduler: every sent message waits at
// most the bound, and SMTO_ABORTIFHUNG gives up at once on a window Windows already knows to be
// hung. A window that did not answer is looked at again by the next lookup with one short
// question, and reads as no window until it answers: the scheduler then costs a hung player
// one bound, not one per question. The lookup asks every window that question (WM_NULL), so a
// window that froze since the last call is found out before anything is sent to it.
#pragma once

#include "player/WindowMessages.hxx"

#include <cstdint>
#include <optional>

namespace tessaril
{

class Win32WindowMessages final : public WindowMessages
{
public:
    static constexpr unsigned kDefaultBoundMs = 500;
    // How long the lookup waits for a window that did not answer last time.
    static constexpr unsigned kHungProbeMs = 20;

    explicit Win32WindowMessages(unsigned bound_ms = kDefaultBoundMs,
                                 unsigned hung_probe_ms = kHungProbeMs);

    std::optional<WindowHandle> FindTopLevelWindow(std::string_view class_name) override;
    std::optional<std::intptr_t> Send(WindowHandle window, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam) override;
    bool Post(WindowHandle window, unsigned message, std::uintptr_t wparam,
              std::intptr_t lparam) override;
    std::optional<std::intptr_t> SendCopyData(WindowHandle window, std::uintptr_t data_kind,
                                              std::string_view bytes) override;
    std::optional<unsigned> WindowMenuItemState(WindowHandle window, unsigned command) override;
    std::optional<std::string> WindowTitle(WindowHandle window) override;
    std::string ToEightBit(std::string_view utf8) override;

private:
    std::optional<std::intptr_t> Bounded(WindowHandle window, unsigned message,
                                         std::uintptr_t wparam, std::intptr_t lparam,
                                         unsigned wait_ms);

    unsigned bound_ms_;
    unsigned hung_probe_ms_;
    // The window that last failed to answer, until it answers again.
    WindowHandle hung_{};
};

} // namespace tessaril
