// SPDX-License-Identifier: EUPL-1.2
// Bounds that hold however the tool is started; a damaged file can make the reading library loop,
// crash or read a sparse file to a claimed end of any length.
#pragma once

#include "store/JetFile.h"

#include <QString>

namespace wortava::importmdb {

// Ends the tool with the process that started it, also when that ended before this call ran.
void endWithParent();

// The hidden temporary target, removed when a limit, a fault or the parent's end stops the tool.
void setPendingTarget(const QString& path);
void clearPendingTarget();

// Time (an alarm and the CPU limit), file size and, outside the sanitizer builds, address space;
// each only lowered, never raised. A limit or a fault ends the tool with a German line.
void applyLimits(unsigned seconds, const store::ConverterLimits& limits, bool verbose);

// Drops the source's pages from the page cache while it is read, so a long read costs no memory.
void dropSourceCacheMeanwhile(const QString& source);

} // namespace wortava::importmdb
