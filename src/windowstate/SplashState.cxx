/*
 * Gives the startup window's controls their lookup names and lets the progress bar's width be set
 * as text.
 */
#include "windowstate/SplashState.hxx"

#include <charconv>

namespace tessaril
{

void ProgressBar::SetText(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "4140" gives 4140, while "", "41x" or a value too large
    // for int gives 0.
    width_ = error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

SplashState::SplashState() : WindowState("splash")
{
    Register("List1", List1);
    Register("picfill", picfill);
    Register("picblk", picblk);
    Register("version", version);
    Register("labelver", labelver);
    Register("labelreldate", labelreldate);
    Register("Tessaril 2 Startup", caption);
    Register("Radio Automation Software", subcaption);
}

} // namespace tessaril
