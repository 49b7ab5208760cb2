#include "ui/program_icon.h"

#include <QApplication>
#include <QPixmap>

namespace yjx {

QIcon ProgramIcon() {
    static const QIcon icon = [] {
        // The sizes the build renders (YJX_ICON_SIZES in CMakeLists.txt) into the program's resources.
        static constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
        QIcon pictures;
        for (int size : kSizes) {
            const QPixmap picture(QStringLiteral(":/icons/youjixing-%1.png").arg(size));
            if (!picture.isNull()) pictures.addPixmap(picture);
        }
        return pictures;
    }();
    return icon;
}

void SetProgramIcon() {
    if (QApplication::windowIcon().cacheKey() != ProgramIcon().cacheKey())
        QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace yjx
