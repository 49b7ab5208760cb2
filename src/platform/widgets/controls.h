// The few control operations the handlers use.
#pragma once

#include <QComboBox>
#include <QMenu>

class QCoreApplication;

namespace yjx {

// The opened list wide enough for its longest entry, however narrow the field is.
void FitDropDownToEntries(QComboBox* list);

// Edit boxes hold far more than any number or remark the program accepts (QLineEdit's own limit is
// 32767), so that a text over a limit is refused with a message instead of being cut short unseen.
inline constexpr int kEditBoxMaxLength = 1 << 16;

// Shows the menu's items at the mouse cursor, 3 pixels right and down.
void PopUpMenu(QMenu* menu);

// Qt's own buttons and context menus in Simplified Chinese.
void InstallChineseTranslations(QCoreApplication& app);

}  // namespace yjx
