// The program's icon (a parcel, its dotted trail and a star), drawn in packaging/youjixing.svg and
// rendered by the build at each size it is shown at.
#pragma once

#include <QIcon>

namespace yjx {

// One picture per size, 16 to 256 pixels, so that no size is scaled from another.
QIcon ProgramIcon();

}  // namespace yjx
