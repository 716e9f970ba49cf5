#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace testsupport {

QString sharedFixtures() {
    const QString dir = QDir(QStringLiteral(WORTAVA_SHARED_DIR)).absoluteFilePath(QStringLiteral("fixtures"));
    return QDir(dir).exists() ? QDir::cleanPath(dir) : QString();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace testsupport
