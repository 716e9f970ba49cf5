// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <stdexcept>

namespace wortava::store {

// Every failure of the question store; the message is German and can be shown as it is.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace wortava::store
