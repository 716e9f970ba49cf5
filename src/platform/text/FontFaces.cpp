// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/FontFaces.h"

namespace wortava {

QString localFace(const QString& windowsFace) {
    static const struct {
        const char* windows;
        const char* local;
    } table[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans"},
        {"Symbol", "Liberation Serif"},
        {"Arial Narrow", "Liberation Sans Narrow"},
    };
    for (const auto& row : table)
        if (windowsFace.compare(QLatin1String(row.windows), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(row.local);
    return windowsFace.isEmpty() ? QStringLiteral("Liberation Sans") : windowsFace;
}

} // namespace wortava
