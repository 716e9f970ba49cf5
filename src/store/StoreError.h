// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/text/Error.h"

namespace wortava::store {

// Every failure of the question store; the message is German and can be shown as it is.
class StoreError : public Error {
public:
    // Busy: another program holds the file for a moment; trying again shortly may well succeed.
    enum class Kind { Other, Busy };
    explicit StoreError(const QString& message, Kind kind = Kind::Other)
        : Error(message)
        , kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace wortava::store
