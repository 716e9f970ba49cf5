// SPDX-License-Identifier: EUPL-1.2
#pragma once

namespace wortava {

// Shows a small window while an old Access db1.mdb is being converted for longer than about half a
// second (what is converted and a busy bar), and lets the open windows paint meanwhile. Input stays
// blocked until the conversion has ended. Call once at start.
void installConversionProgress();

} // namespace wortava
