#pragma once

#include <QString>

namespace wortava::store {

// Where the screens find the question database: "db1.mdb" in the working folder.
struct ResolvedDatabase {
    QString path;           // the SQLite file to open
    bool writable = true;   // false when changes cannot be stored (the reason says why)
    QString readOnlyReason; // German, for the editor
};

// Throws StoreError (German message) when there is no usable database.
ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder);

} // namespace wortava::store
