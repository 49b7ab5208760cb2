#include "support/scripted_dialogs.h"

#include "platform/text/codec.h"

namespace yjx::test {

Answer ScriptedDialogs::MessageBox(const Text& text, MessageKind kind) {
    shown.push_back({false, text, kind, {}});
    if (whileShown) whileShown(shown.back());
    if (answers.empty()) return Answer::Ok;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedDialogs::InputBox(const Text& prompt, const Text& title, const Text&, Text& value, InputMode) {
    shown.push_back({true, title, {}, prompt});
    if (whileShown) whileShown(shown.back());
    if (inputs.empty()) return false;
    const std::optional<Text> input = inputs.front();
    inputs.pop_front();
    if (!input) return false;
    value = *input;
    return true;
}

std::vector<std::string> ScriptedDialogs::Messages() const {
    std::vector<std::string> texts;
    for (const auto& d : shown) {
        if (!d.input) texts.push_back(GbkToUtf8(d.text));
    }
    return texts;
}

}  // namespace yjx::test
