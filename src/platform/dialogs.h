// Message boxes and the one-line input dialog, behind an interface that tests script.
#pragma once

#include "platform/text.h"

namespace yjx {

// Flag values of a message box: icon and buttons together.
inline constexpr int kErrorFlags = 16;     // error icon, OK
inline constexpr int kQuestionFlags = 36;  // question icon, Yes and No
inline constexpr int kInfoFlags = 64;      // information icon, OK

// Answers of a message box.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerCancel = 1;
inline constexpr int kAnswerYes = 5;
inline constexpr int kAnswerNo = 6;

// Input dialog modes.
inline constexpr int kInputAnyText = 1;
inline constexpr int kInputPassword = 4;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal, caption "信息：". Yields the answer number.
    virtual int MessageBox(const Text& text, int flags) = 0;

    // Confirming stores the typed text in `value` and yields true; cancelling leaves `value` alone.
    virtual bool InputBox(const Text& prompt, const Text& title, const Text& initialText, Text& value,
                          int mode = kInputAnyText) = 0;
};

class QtDialogs final : public Dialogs {
public:
    int MessageBox(const Text& text, int flags) override;
    bool InputBox(const Text& prompt, const Text& title, const Text& initialText, Text& value,
                  int mode = kInputAnyText) override;
};

}  // namespace yjx
