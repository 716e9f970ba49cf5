// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <stdexcept>

namespace wortava {

// The base of every failure the program and the tools report: the message is German and can be
// shown as it stands (what() holds it too, for logs and tests).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace wortava
