// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <stdexcept>

namespace wortava::store {

// Every failure of the question store; the message is German and can be shown as it is.
class StoreError : public std::runtime_error {
public:
    // Busy: another program holds the file for a moment; trying again shortly may well succeed.
    enum class Kind { Other, Busy };
    explicit StoreError(const QString& message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString())
        , message_(message)
        , kind_(kind) {}
    const QString& message() const { return message_; }
    Kind kind() const { return kind_; }

private:
    QString message_;
    Kind kind_;
};

} // namespace wortava::store
