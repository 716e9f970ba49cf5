// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <functional>

namespace wortava {

// Shows a small window while an old Access db1.mdb is being converted for longer than about half a
// second (what is converted and a busy bar), and lets the open windows paint meanwhile. Input stays
// blocked until the conversion has ended. The program puts it into its context's converterWait.
std::function<void(const QString& fileName, qint64 elapsedMs)> conversionProgress();

} // namespace wortava
