// SPDX-License-Identifier: EUPL-1.2
#include "platform/AppContext.h"

#include "platform/random/RandomSource.h"

namespace wortava {

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

std::unique_ptr<RandomSource> AppContext::newRandomSource() const {
    if (makeRandom)
        return makeRandom();
    return std::make_unique<ClockRandomSource>();
}

} // namespace wortava
