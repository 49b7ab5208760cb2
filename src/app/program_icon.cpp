#include "app/program_icon.h"

#include <QPixmap>

namespace yjx {

QIcon ProgramIcon() {
    // The sizes the build renders (YJX_ICON_SIZES in CMakeLists.txt) into the program's resources.
    static constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : kSizes) {
        const QPixmap picture(QStringLiteral(":/icons/youjixing-%1.png").arg(size));
        if (!picture.isNull()) icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace yjx
