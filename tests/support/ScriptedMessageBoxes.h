// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/MessageBoxes.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace wortava {

// Records each box and answers from a prepared queue; with the queue empty it presses the
// first button of the set (OK, Yes or KeepBoth).
class ScriptedMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString caption;
        MessageButtons buttons;
    };

    MessageAnswer show(QWidget*, const QString& text, const QString& caption,
                       MessageButtons buttons) override {
        shown_.push_back({text, caption.isEmpty() ? kApplicationTitle : caption, buttons});
        if (!answers_.empty()) {
            const MessageAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        switch (buttons) {
        case MessageButtons::YesNo:
            return MessageAnswer::Yes;
        case MessageButtons::KeepBothReplaceCancel:
            return MessageAnswer::KeepBoth;
        default:
            return MessageAnswer::Ok;
        }
    }
    void setNextAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown_)
            out << s.text;
        return out;
    }
    void clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<Shown> shown_;
    std::deque<MessageAnswer> answers_;
};

} // namespace wortava
