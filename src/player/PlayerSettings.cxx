// Winamp's settings check, the one a player has unless it has a settings file of another kind.
#include "player/Player.hxx"

#include "base/IniFile.hxx"
#include "base/Text.hxx"
#include "player/PlayerSetup.hxx"

#include <string>

namespace tessaril
{

namespace
{

// Winamp rewrites its title while scrolling with this setting, which breaks the title the
// now-playing monitor reads; 1 keeps the title as it is.
constexpr double kBadAutoscroll = 3;

std::string WinampIni(Player& player)
{
    return player.PlayerFolder() + std::string(kPlayerSettingsFile);
}

} // namespace

bool Player::SettingsNeedCorrecting()
{
    const std::string value =
        ReadIniValue(WinampIni(*this), kAutoscrollSection, kAutoscrollKey, "1");
    return LeadingNumber(value) == kBadAutoscroll;
}

void Player::StopForCorrecting()
{
    if (PlayerRunning())
        ClosePlayer();
}

void Player::CorrectSettings()
{
    // A failed write is not noticed: the next start finds the setting again.
    WriteIniValue(WinampIni(*this), kAutoscrollSection, kAutoscrollKey, "1");
}

} // namespace tessaril
