// Message boxes and the one-line input dialog, behind an interface that tests script.
#pragma once

#include <QString>

namespace yjx {

// A message box's icon and buttons together, numbered as the program has always numbered them.
enum class MessageKind {
    Error = 16,     // error icon, OK
    Question = 36,  // question icon, Yes and No
    Info = 64,      // information icon, OK
};

// A message box's answer; the program tests only for No.
enum class Answer { Ok = 0, Yes = 5, No = 6 };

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
