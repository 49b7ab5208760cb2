// Message boxes and the one-line input dialog, behind an interface that tests script.
#pragma once

#include "platform/text/text.h"

namespace yjx {

// A message box's icon and buttons together, numbered as the program has always numbered them.
enum class MessageKind {
    Error = 16,     // error icon, OK
    Question = 36,  // question icon, Yes and No
    Info = 64,      // information icon, OK
};

// A message box's answer; the program tests only for No.
enum class Answer { Ok = 0, Cancel = 1, Abort = 2, Retry = 3, Ignore = 4, Yes = 5, No = 6 };

enum class InputMode { AnyText = 1, Password = 4 };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal, caption "信息：".
    virtual Answer MessageBox(const Text& text, MessageKind kind) = 0;

    // Confirming stores the typed text in `value` and yields true; cancelling leaves `value` alone.
    virtual bool InputBox(const Text& prompt, const Text& title, const Text& initialText, Text& value,
                          InputMode mode = InputMode::AnyText) = 0;
};

class QtDialogs final : public Dialogs {
public:
    Answer MessageBox(const Text& text, MessageKind kind) override;
    bool InputBox(const Text& prompt, const Text& title, const Text& initialText, Text& value,
                  InputMode mode = InputMode::AnyText) override;
};

}  // namespace yjx
