// The program's real message boxes and input dialog, driven while they are up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/text/shown_text.h"
#include "platform/widgets/dialogs.h"

namespace yjx {
namespace {

// Runs `act` on the modal dialog once it is up.
void WhenUp(const std::function<void(QWidget*)>& act) {
    // The timer fires from inside the modal loop of the dialog call that follows, so WhenUp must
    // be called before that blocking call. act is captured by value because the reference
    // parameter is gone by the time the timer fires 50 ms later.
    QTimer::singleShot(50, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

// Matches the full button text, including the &Y-style mnemonic marker; gives nullptr when no
// button matches.
QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Each MessageKind must give its own icon and its own set of buttons. The caption must be "信息："
// for every kind, and the button pressed must decide the Answer returned.
TEST(QtDialogs, MessageBoxesCarryTheCaptionIconAndChineseButtons) {
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
        QStringList buttons;
        const char* press;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {MessageKind::Error, QMessageBox::Critical, {QStringLiteral("确定")}, "确定", Answer::Ok},
        {MessageKind::Info, QMessageBox::Information, {QStringLiteral("确定")}, "确定", Answer::Ok},
        {MessageKind::Question,
         QMessageBox::Question,
         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")},
         "否(&N)",
         Answer::No},
        {MessageKind::Question,
         QMessageBox::Question,
         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")},
         "是(&Y)",
         Answer::Yes},
    };
    // One QtDialogs is reused for every case, so each box must leave nothing behind for the next
    // one.
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        // The lambda writes these locals while the box is up; they are read only after MessageBox
        // returns.
        WhenUp([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The texts are collected in whatever order the box lays its buttons out, which is why
            // both lists are sorted before they are compared.
            for (auto* b : box->buttons()) buttons << b->text();
            ButtonWithText(box, QString::fromUtf8(c.press))->click();
        });
        EXPECT_EQ(dialogs.MessageBox(QStringLiteral("查询失败,请重试!"), c.kind), c.answer);
        EXPECT_EQ(caption, QStringLiteral("信息："));
        EXPECT_EQ(text, QStringLiteral("查询失败,请重试!"));
        EXPECT_EQ(icon, c.icon);
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
    }
}

// A typed number reaches message boxes inside the program's texts: it must show as typed, and one of
// a megabyte must not freeze the box.
TEST(QtDialogs, MessageBoxesShowTheirTextAsPlainTextAndLongTextsShortened) {
    // question is 9 characters, so the cases below are built around n - 9 digits to land exactly
    // on the limit.
    constexpr qsizetype n = kShownCharacters;
    const QString question = QStringLiteral("你确定删除单号为:");  // 9 characters
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    // "exactly the limit" is 9 + (n - 9) = n characters and is shown whole. The 1 MB case is 9 +
    // 2^20 + 4 characters: it keeps its first n characters and gains "…", so the trailing "的记录?"
    // is never shown.
    const std::vector<Case> cases = {
        {"markup", QStringLiteral("保存EMS快递<h1>BIG</h1><s>12345678</s>成功!"),
         QStringLiteral("保存EMS快递<h1>BIG</h1><s>12345678</s>成功!")},
        {"a link", QStringLiteral("<a href=\"http://example.test/\">123456</a>"),
         QStringLiteral("<a href=\"http://example.test/\">123456</a>")},
        {"exactly the limit", question + QString(n - 9, '1'),
         QStringLiteral("你确定删除单号为:") + QString(n - 9, '1')},
        {"a number of 1 MB", question + QString(1 << 20, '1') + QStringLiteral("的记录?"),
         QStringLiteral("你确定删除单号为:") + QString(n - 9, '1') + QStringLiteral("…")},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        WhenUp([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            format = box->textFormat();
            // Pressing No makes MessageBox return Answer::No, which the first check below relies
            // on.
            ButtonWithText(box, QStringLiteral("否(&N)"))->click();
        });
        EXPECT_EQ(dialogs.MessageBox(c.text, MessageKind::Question), Answer::No);
        // Plain text is what makes the markup and link cases show literally rather than rendered.
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(text, c.shown);
    }
}

// The prompt is shortened and shown as plain text, while the typed value must come back whole.
// "<b>123456</b>" is 13 characters, so the shown prompt is those 13 characters, then n - 13 '1's,
// then "…".
TEST(QtDialogs, TheInputDialogShowsItsTitleAndPromptAsPlainTextAndCutsNothingTyped) {
    QtDialogs dialogs;
    QString title, prompt;
    Qt::TextFormat format = Qt::AutoText;
    // Far over the longest remark the history accepts, and over a line edit's usual 32767.
    const QString typed(40000, QChar(0x5B57));
    WhenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        prompt = label->text();
        format = label->textFormat();
        // insert() puts all 40000 characters in at once, which is far faster than typing them.
        dialog->findChild<QLineEdit*>()->insert(typed);
        ButtonWithText(dialog, QStringLiteral("确认输入(&O)"))->click();
    });
    QString value;
    // The arguments are prompt, title, initial text and the output variable; a confirmed dialog
    // writes the edit's text into value.
    EXPECT_TRUE(dialogs.InputBox(QStringLiteral("<b>123456</b>") + QString(1 << 20, '1'),
                                 QStringLiteral("<h1>备注</h1>"), {}, value));
    EXPECT_EQ(title, QStringLiteral("<h1>备注</h1>"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(prompt,
              QStringLiteral("<b>123456</b>") + QString(kShownCharacters - 13, '1') + QStringLiteral("…"));
    EXPECT_TRUE(value == typed) << "the typed text was cut to " << value.size() << " characters";
}

// Three rounds are run: confirming by click replaces the selected initial text, Escape cancels,
// and Enter confirms the initial text untouched.
TEST(QtDialogs, TheInputDialogConfirmsTypedTextOrLeavesTheVariableAlone) {
    QtDialogs dialogs;
    QString title;
    bool hasPrompt = true;
    WhenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // An empty prompt must leave the dialog with no label at all.
        hasPrompt = !dialog->findChildren<QLabel*>().isEmpty();
        auto* edit = dialog->findChild<QLineEdit*>();
        EXPECT_EQ(edit->selectedText(), QStringLiteral("旧的"));  // the initial text starts selected
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        edit->insert(QStringLiteral("妈妈的包裹"));  // typed over the selected initial text
        EXPECT_NE(ButtonWithText(dialog, QStringLiteral("取消(&C)")), nullptr);
        ButtonWithText(dialog, QStringLiteral("确认输入(&O)"))->click();
    });
    // Preset so that a changed value proves InputBox wrote it.
    QString value = QStringLiteral("unchanged");
    EXPECT_TRUE(
        dialogs.InputBox({}, QStringLiteral("请输入该单号的备注名称"), QStringLiteral("旧的"), value));
    EXPECT_EQ((value).toStdString(), "妈妈的包裹");
    EXPECT_EQ(title, QStringLiteral("请输入该单号的备注名称"));
    EXPECT_FALSE(hasPrompt);

    // Escape cancels; without a title the caption is the default one.
    WhenUp([&](QWidget* dialog) {
        // The title is read here to check the fallback caption when InputBox is given an empty
        // title.
        title = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    value = QStringLiteral("unchanged");
    // Even with "abc" typed before Escape, a cancel returns false and leaves value as it was.
    EXPECT_FALSE(dialogs.InputBox({}, {}, {}, value));
    EXPECT_EQ(value, QStringLiteral("unchanged"));
    EXPECT_EQ(title, QStringLiteral("请输入："));

    // Enter confirms: the confirm button is the default one.
    WhenUp([&](QWidget* dialog) { QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return); });
    value = QStringLiteral("unchanged");
    // Return is pressed without typing, so the confirmed value is the initial text.
    EXPECT_TRUE(dialogs.InputBox({}, QStringLiteral("标题"), QStringLiteral("默认"), value));
    EXPECT_EQ((value).toStdString(), "默认");
}

}  // namespace
}  // namespace yjx
