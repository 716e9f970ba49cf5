// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/SystemErrors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace wortava;

namespace {

// The system's reasons reach teachers and pupils: German, whatever language the C library speaks.
TEST(SystemErrors, TheUsualReasonsAreGermanAndTheRestAreNumbered) {
    const struct {
        int code;
        const char* says;
    } cases[] = {
        {ENOENT, "Die Datei oder der Ordner existiert nicht"},
        {EACCES, "Keine Berechtigung"},
        {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
        {EROFS, "Der Datenträger ist nur lesbar eingebunden"},
        {ETIMEDOUT, "Die Verbindung hat zu lange nicht geantwortet"},
        {ESTALE, "Die Verbindung zur Netzwerkfreigabe ist veraltet"},
        {EIO, "Ein-/Ausgabefehler (Datenträger oder Verbindung gestört)"},
        {EDOM, "Systemfehler Nr. 33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.code));
        EXPECT_EQ(systemErrorText(c.code), QString::fromUtf8(c.says));
    }
}

TEST(SystemErrors, AFileThatCannotBeOpenedIsToldByItsErrno) {
    QFile missing(QStringLiteral("/nonexistent-wortava/datei.txt"));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(missing, errno), QStringLiteral("Die Datei oder der Ordner existiert nicht"));
    EXPECT_EQ(fileErrorText(missing, 0), QStringLiteral("Die Datei kann nicht geöffnet werden"));
}

} // namespace
