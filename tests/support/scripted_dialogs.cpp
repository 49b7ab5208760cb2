#include "support/scripted_dialogs.h"

namespace yjx::test {

Answer ScriptedDialogs::MessageBox(const QString& text, MessageKind kind) {
    shown.push_back({false, text, kind, {}});
    if (whileShown) whileShown(shown.back());
    if (answers.empty()) return Answer::Ok;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedDialogs::InputBox(const QString& prompt, const QString& title, const QString&, QString& value) {
    shown.push_back({true, title, {}, prompt});
    if (whileShown) whileShown(shown.back());
    if (inputs.empty()) return false;
    const std::optional<QString> input = inputs.front();
    inputs.pop_front();
    if (!input) return false;
    value = *input;
    return true;
}

std::vector<std::string> ScriptedDialogs::Messages() const {
    std::vector<std::string> texts;
    for (const auto& d : shown) {
        if (!d.input) texts.push_back(d.text.toStdString());
    }
    return texts;
}

}  // namespace yjx::test
