/*
 * Implements both dialogs with Qt widgets, each modal for the whole application and run by exec,
 * so each call blocks until the user answers. MessageBox maps the flag values to an icon and
 * buttons, then maps the button pressed back to the answer numbers. InputBox builds a label, a
 * line edit and two buttons, and copies the text out only when the dialog is accepted.
 */
#include "platform/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codec.h"

namespace yjx {

int QtDialogs::MessageBox(const Text& text, int flags) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("信息："));
    box.setText(ToQString(text));
    box.setWindowModality(Qt::ApplicationModal);
    // Flags are compared as whole values, not as bits: any value other than the question or
    // information flags, kErrorFlags included, gets the error icon and a single OK.
    switch (flags) {
        case kQuestionFlags:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case kInfoFlags:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        default:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        case QMessageBox::Cancel:
            return kAnswerCancel;
        // An OK press, and any result not listed, yields kAnswerOk.
        default:
            return kAnswerOk;
    }
}

bool QtDialogs::InputBox(const Text& prompt, const Text& title, const Text& initialText, Text& value,
                         int mode) {
    QDialog dialog;
    dialog.setWindowTitle(title.empty() ? QStringLiteral("请输入：") : ToQString(title));
    dialog.setWindowModality(Qt::ApplicationModal);
    // Widgets made with the dialog as parent are destroyed with it when the function returns.
    auto* layout = new QVBoxLayout(&dialog);
    if (!prompt.empty()) layout->addWidget(new QLabel(ToQString(prompt), &dialog));

    auto* edit = new QLineEdit(ToQString(initialText), &dialog);
    edit->setObjectName(QStringLiteral("输入框"));
    edit->setMinimumWidth(260);
    if (mode == kInputPassword) edit->setEchoMode(QLineEdit::Password);
    // Typing replaces the initial text at once.
    edit->selectAll();
    layout->addWidget(edit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* confirm = new QPushButton(QStringLiteral("确认输入(&O)"), &dialog);
    confirm->setObjectName(QStringLiteral("确认输入"));
    confirm->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), &dialog);
    cancel->setObjectName(QStringLiteral("取消"));
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted) return false;
    value = FromQString(edit->text());
    return true;
}

}  // namespace yjx
