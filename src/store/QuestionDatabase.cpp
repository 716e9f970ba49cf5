#include "store/QuestionDatabase.h"

#include "store/Questions.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>

namespace wortava::store {

ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder) {
    const QString path = QDir(workingFolder).absoluteFilePath(QLatin1String(kDatabaseFileName));
    const QFileInfo info(path);
    if (!info.isFile())
        throw StoreError(QStringLiteral("Die Fragendatenbank „db1.mdb“ wurde im Arbeitsordner nicht gefunden."));
    ResolvedDatabase result;
    result.path = path;
    result.writable = info.isWritable();
    if (!result.writable)
        result.readOnlyReason = QStringLiteral("Die Datei „db1.mdb“ ist schreibgeschützt.");
    return result;
}

} // namespace wortava::store
