// A test double for message boxes and the input dialog: answers are queued, and every dialog
// shown is recorded with its texts and kind.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/dialogs.h"

namespace yjx::test {

struct ShownDialog {
    bool input = false;               // false: a message box
    QString text;                     // message text, or the input dialog's title
    std::optional<MessageKind> kind;  // message boxes only
    QString prompt;                   // input dialog only
};

class ScriptedDialogs final : public Dialogs {
public:
    Answer MessageBox(const QString& text, MessageKind kind) override;
    bool InputBox(const QString& prompt, const QString& title, const QString& initialText,
                  QString& value) override;

    // Message box answers in order; when none is queued the answer is OK.
    std::deque<Answer> answers;
    // Input dialog results in order: a text confirms, nullopt cancels; none queued cancels.
    std::deque<std::optional<QString>> inputs;
    std::vector<ShownDialog> shown;
    // Runs while a dialog is up, as the user's other actions would during its modal loop.
    std::function<void(const ShownDialog&)> whileShown;

    // The texts of the message boxes shown, in UTF-8 for readable failures.
    std::vector<std::string> Messages() const;
};

}  // namespace yjx::test
