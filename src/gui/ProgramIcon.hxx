// The program's icon: the windows', the notification area's and the desktop entry's.
#pragma once

#include <QIcon>

namespace tessaril::gui
{

// Drawn at the usual sizes, so it needs no image file beside the program.
QIcon ProgramIcon();

} // namespace tessaril::gui
