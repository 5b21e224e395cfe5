/*
 * Shows the about box: its text is filled in once, when the object is built, and only its place
 * changes afterwards. Opening centres it over the Jobs window and shows it, while OK and the close
 * box both just hide it, so the same object can be opened again.
 */
#include "windows/AboutBox.hxx"

#include "windows/DialogPlace.hxx"

namespace tessaril
{

namespace
{

// What the program is built on, as the build has it: on Windows it drives Winamp and keeps
// its settings in the registry, so only Qt is in it there.
#ifdef _WIN32
constexpr const char* kCredits = "Tessaril drives the player and keeps the station's schedule.\n"
                                 "Built with Qt, by The Qt Company and its contributors.";
#else
constexpr const char* kCredits = "Tessaril drives the player and keeps the station's schedule.\n"
                                 "Built with Qt, by The Qt Company and its contributors;\n"
                                 "SQLite, by its authors, in the public domain;\n"
                                 "libmpdclient, by the Music Player Daemon project.";
#endif

} // namespace

AboutBox::AboutBox(MainWindows& windows, const std::string& version,
                   const std::string& release_date)
    : WindowModel("about"), windows_(windows)
{
    geometry = {0, 0, kWidth, kHeight, false};
    lblversion.SetText("Version " + version);
    lblreldate.SetText("Released : " + release_date);
    lblcredits.SetText(kCredits);
    Register("caption", caption);
    Register("lblproduct", lblproduct);
    Register("lblversion", lblversion);
    Register("lblreldate", lblreldate);
    Register("lbldescription", lbldescription);
    Register("lblcredits", lblcredits);
    Register("cmdok", cmdok);
}

void AboutBox::Open()
{
    // Worked out afresh at each opening, so the box follows a Jobs window that has moved. With
    // that window at left 1000 and 10000 wide, the box opens at 1000 + (10000 - 6000) / 2 = 3000.
    const WindowGeometry centred = CentredOver(windows_.jobs.geometry, kWidth, kHeight);
    geometry.left = centred.left;
    geometry.top = centred.top;
    SetShown(true);
}

bool AboutBox::Click(Control& control)
{
    // Controls are told apart by address, and a click on one other than OK is reported as not
    // handled.
    if (&control != &cmdok)
        return false;
    SetShown(false);
    return true;
}

bool AboutBox::Close()
{
    SetShown(false);
    return true;
}

} // namespace tessaril
