// Message boxes and the one-line input dialog, behind an interface that tests script.
#pragma once

#include <QString>

namespace yjx {

// A message box's icon and buttons together.
enum class MessageKind {
    Error,     // error icon, OK
    Question,  // question icon, Yes and No
    Info,      // information icon, OK
};

// A message box's answer; the program tests only for No.
enum class Answer { Ok, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal, caption "信息：".
    virtual Answer MessageBox(const QString& text, MessageKind kind) = 0;

    // Confirming stores the typed text in `value` and yields true; cancelling leaves `value` alone.
    virtual bool InputBox(const QString& prompt, const QString& title, const QString& initialText,
                          QString& value) = 0;
};

class QtDialogs final : public Dialogs {
public:
    Answer MessageBox(const QString& text, MessageKind kind) override;
    bool InputBox(const QString& prompt, const QString& title, const QString& initialText,
                  QString& value) override;
};

}  // namespace yjx
