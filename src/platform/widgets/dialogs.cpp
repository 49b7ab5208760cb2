#include "platform/widgets/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/shown_text.h"
#include "platform/widgets/controls.h"

namespace yjx {

Answer QtDialogs::MessageBox(const QString& text, MessageKind kind) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("信息："));
    // The text may carry a typed number: it shows as typed, never as markup, and only its beginning
    // when it is long.
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownText(text));
    box.setWindowModality(Qt::ApplicationModal);
    switch (kind) {
        case MessageKind::Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case MessageKind::Info:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Ok;
    }
}

bool QtDialogs::InputBox(const QString& prompt, const QString& title, const QString& initialText,
                         QString& value) {
    QDialog dialog;
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("请输入：") : ShownText(title));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    if (!prompt.isEmpty()) {
        auto* label = new QLabel(&dialog);
        label->setTextFormat(Qt::PlainText);
        label->setText(ShownText(prompt));
        layout->addWidget(label);
    }

    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(kEditBoxMaxLength);
    edit->setText(initialText);
    edit->setObjectName(QStringLiteral("输入框"));
    edit->setMinimumWidth(260);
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
    value = edit->text();
    return true;
}

}  // namespace yjx
