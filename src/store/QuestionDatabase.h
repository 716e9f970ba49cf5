// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/JetConversion.h"

#include <QString>
#include <functional>
#include <optional>

namespace wortava::store {

// Where the screens find the question database: "db1.mdb" in the working folder.
struct ResolvedDatabase {
    QString path;           // the SQLite file to open
    bool writable = true;   // false when changes cannot be stored (the reason says why)
    QString readOnlyReason; // German, for the editor
};

// Throws StoreError (German message) when there is no usable database.
// A db1.mdb in the old Access (Jet) format is converted once into the SQLite store: the original stays
// beside it as "db1-access.mdb" (or "-2", "-3" ...); in a folder that cannot be written, the converted
// questions live in a temporary file for the rest of the run and cannot be changed.
ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder);
// The same, with a wait hook the conversion calls while it runs (see runConverter).
ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder, const ConverterWaitHook& onWait);

// Removes the work folders a conversion that was ended (the program killed, the machine off) left in
// the working folder: only folders of the converter's name pattern, owned by this user, no link
// followed. Called at every start; a conversion under way in another instance is left alone.
void removeLeftoverConversionWork(const QString& workingFolder);

// Points of the in-place replacement, in this order; a crash at any of them leaves a usable db1.mdb.
enum class ConversionStep { Converted, OriginalKept, Replaced };

// Seams for tests; the program uses the defaults.
struct ResolveOptions {
    QString converter;                  // empty: wortava-import-mdb beside the running program
    int timeoutMs = 0;                  // for the child that reads the Access file; 0: by its size
    std::optional<bool> folderWritable; // unset: found out from the system (and, to convert, by trying)
    std::function<void(ConversionStep)> onStep;
    ConverterWaitHook onWait; // while the converter runs
};

ResolvedDatabase resolveQuestionDatabase(const QString& workingFolder, const ResolveOptions& options);

} // namespace wortava::store
