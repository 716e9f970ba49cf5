#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Folder of the read-only real-world fixtures beside the checkout; empty when it is absent.
QString sharedFixtures();

// Skips the calling test with a clear message when the shared fixtures are absent.
#define WORTAVA_REQUIRE_SHARED()                                                                             \
    do {                                                                                                     \
        if (testsupport::sharedFixtures().isEmpty())                                                         \
            GTEST_SKIP() << "../shared/fixtures is absent: skipping the real-world fixture test";            \
    } while (0)

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport
