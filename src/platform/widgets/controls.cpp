#include "platform/widgets/controls.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

namespace yjx {

void FitDropDownToEntries(QComboBox* list) {
    // Measuring every entry would lay out each name at start-up; the one with the most characters
    // is the widest here, since Chinese characters all share one width.
    QString widest;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).size() > widest.size()) widest = list->itemText(i);
    }
    QAbstractItemView* view = list->view();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    view->setMinimumWidth(view->fontMetrics().horizontalAdvance(widest) + margins + scrollBar +
                          2 * view->frameWidth());
}

void PopUpMenu(QMenu* menu) {
    menu->exec(QCursor::pos() + QPoint(3, 3));
}

void InstallChineseTranslations(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace yjx
