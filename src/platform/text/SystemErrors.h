// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>

class QFileDevice;

namespace wortava {

// The system's reason for a failed file operation, in German whatever the locale: strerror()
// speaks the C library's language, and that is English on most school PCs.
QString systemErrorText(int code);

// Why a QFile (or QSaveFile) operation failed, in German; `code` is errno right after the failure.
QString fileErrorText(const QFileDevice& file, int code);

} // namespace wortava
