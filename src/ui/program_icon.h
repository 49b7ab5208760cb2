// The program's icon (a parcel, its dotted trail and a star), drawn in packaging/youjixing.svg and
// rendered by the build at each size it is shown at.
#pragma once

#include <QIcon>

namespace yjx {

// One picture per size, 16 to 256 pixels, so that no size is scaled from another. Made once.
QIcon ProgramIcon();

// Gives every window of the program the icon, from now on. Decoding the pictures and handing them to
// the window system costs more than drawing the whole window, so it is done once the window has been
// drawn, or before a message box that comes first.
void SetProgramIcon();

}  // namespace yjx
