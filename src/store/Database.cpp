// SPDX-License-Identifier: EUPL-1.2
#include "store/Database.h"

#include "store/StoreError.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace wortava::store {

namespace {

StoreError::Kind kindOf(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? StoreError::Kind::Busy
                                                              : StoreError::Kind::Other;
}

// SQLite's own messages are English; the ones a damaged or foreign question table causes are put
// into German, the rest named by their kind.
QString germanSchemaDetail(const QString& english) {
    static const struct {
        QLatin1String prefix;
        const char* german;
    } known[] = {
        {QLatin1String("no such table: "), "die Tabelle „%1“ fehlt"},
        {QLatin1String("no such column: "), "die Spalte „%1“ fehlt"},
        {QLatin1String("ambiguous column name: "), "die Spalte „%1“ gibt es doppelt"},
    };
    for (const auto& k : known)
        if (english.startsWith(k.prefix))
            return QString::fromUtf8(k.german).arg(english.mid(k.prefix.size()));
    return QStringLiteral("die Tabelle passt nicht zu Wortava");
}

QString germanCodeText(int code) {
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("eine Regel der Tabelle verbietet diese Änderung");
    case SQLITE_TOOBIG:
        return QStringLiteral("ein Eintrag ist zu groß");
    case SQLITE_NOMEM:
        return QStringLiteral("nicht genug Arbeitsspeicher");
    case SQLITE_INTERRUPT:
        return QStringLiteral("abgebrochen");
    case SQLITE_SCHEMA:
        return QStringLiteral("der Aufbau der Datenbank hat sich gerade geändert");
    case SQLITE_NOLFS:
        return QStringLiteral("die Datei ist für dieses Dateisystem zu groß");
    case SQLITE_PROTOCOL:
        return QStringLiteral("die Sperre der Datei funktioniert auf diesem Laufwerk nicht");
    default:
        return QStringLiteral("SQLite-Fehler Nr. %1").arg(code);
    }
}

} // namespace

Database::Database(const QString& path, OpenMode mode)
    : mode_(mode)
    , path_(path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw StoreError(
            QStringLiteral("„%1“ ist ein Ordner und keine Fragendatenbank.").arg(info.fileName()));
    if (info.exists() && !info.isFile())
        throw StoreError(QStringLiteral("„%1“ ist keine gewöhnliche Datei.").arg(info.fileName()));
    if (!info.exists())
        throw StoreError(
            QStringLiteral("Die Fragendatenbank „%1“ wurde nicht gefunden.").arg(info.fileName()));
    const int flags =
        (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = errorText(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(text, kindOf(rc));
    }
    sqlite3_extended_result_codes(db_, 1);
    // Without this, a column name in double quotes that the table lacks reads as a text literal: a
    // damaged table would put the column's name on an answer button.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Another instance may be writing; wait a little instead of failing at once.
    sqlite3_busy_timeout(db_, 2000);
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw StoreError(errorText(rc), kindOf(rc));
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Database::changeCount() const {
    return sqlite3_changes64(db_);
}

void Database::stopWhen(const std::atomic<bool>* flag) {
    if (!flag) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // Asked every thousand virtual machine steps: often enough to stop at once, rare enough to cost nothing.
    sqlite3_progress_handler(
        db_, 1000, [](void* f) { return static_cast<const std::atomic<bool>*>(f)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(flag));
}

void Database::interrupt() const {
    sqlite3_interrupt(db_);
}

QString Database::readOnlyText() const {
    return errorText(SQLITE_READONLY);
}

QString Database::errorText(int code) const {
    // SQLite refuses writes to a file that is no longer where it was opened; that is not write protection.
    if (code == SQLITE_READONLY_DBMOVED)
        return QFileInfo::exists(path_)
                   ? QStringLiteral(
                         "Die Fragendatenbank „%1“ wurde durch eine andere Datei ersetzt, während sie "
                         "geöffnet war. Änderungen können hier nicht mehr gespeichert werden; schließen Sie "
                         "bitte den Editor und öffnen Sie ihn neu.")
                         .arg(QFileInfo(path_).fileName())
                   : QStringLiteral(
                         "Die Fragendatenbank „%1“ wurde verschoben oder gelöscht, während sie geöffnet "
                         "war. Änderungen können nicht mehr gespeichert werden.")
                         .arg(QFileInfo(path_).fileName());
    switch (code & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral(
            "Die Fragendatenbank ist schreibgeschützt. Änderungen können nicht gespeichert werden.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Fragendatenbank wird gerade von einem anderen Programm benutzt. "
                              "Bitte versuchen Sie es gleich noch einmal.");
    case SQLITE_FULL:
        return QStringLiteral("Der Datenträger ist voll. Die Änderung konnte nicht gespeichert werden.");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("Die Fragendatenbank ist beschädigt oder keine gültige Datenbank.");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Die Fragendatenbank konnte nicht geöffnet werden.");
    case SQLITE_IOERR:
        return QStringLiteral("Beim Lesen oder Schreiben der Fragendatenbank ist ein Fehler aufgetreten.");
    case SQLITE_ERROR:
        return QStringLiteral("Fehler in der Fragendatenbank: %1.")
            .arg(db_ ? germanSchemaDetail(QString::fromUtf8(sqlite3_errmsg(db_))) : germanCodeText(code));
    default:
        return QStringLiteral("Fehler in der Fragendatenbank: %1.").arg(germanCodeText(code));
    }
}

void Database::requireColumns(const QString& table, const std::vector<const char*>& columns) const {
    Statement info(*this, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, std::optional<QString>(table));
    QStringList present;
    while (info.step())
        present << info.text(0).value_or(QString());
    // A view of that name has the columns but no row ids: every record would show up empty.
    Statement kind(*this, "SELECT type FROM sqlite_schema WHERE name = ? COLLATE NOCASE AND type IN "
                          "('table', 'view')");
    kind.bind(1, std::optional<QString>(table));
    const bool realTable = kind.step() && kind.text(0) == QStringLiteral("table");
    QString missing;
    if (present.isEmpty())
        missing = QStringLiteral("Tabelle „%1“ fehlt").arg(table);
    else if (!realTable)
        missing = QStringLiteral("„%1“ ist keine Tabelle, sondern eine Abfrage").arg(table);
    else
        for (const char* column : columns)
            if (!present.contains(QString::fromUtf8(column))) {
                missing = QStringLiteral("Spalte „%1“ fehlt in „%2“").arg(QString::fromUtf8(column), table);
                break;
            }
    if (!missing.isEmpty())
        throw StoreError(
            QStringLiteral("Die Fragendatenbank enthält die nötige Tabelle nicht vollständig (%1).")
                .arg(missing));
}

Statement::Statement(const Database& db, const char* sql)
    : db_(db) {
    const int rc = sqlite3_prepare_v3(db.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(sqlite3_errmsg(db.db_));
        if (detail.startsWith(QLatin1String("no such table")) ||
            detail.startsWith(QLatin1String("no such column")))
            throw StoreError(
                QStringLiteral("Die Fragendatenbank enthält die nötige Tabelle nicht vollständig (%1).")
                    .arg(germanSchemaDetail(detail)));
        throw StoreError(db.errorText(rc), kindOf(rc));
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bind(int index, const std::optional<QString>& value) {
    if (!value) {
        sqlite3_bind_null(stmt_, index);
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool Statement::step() {
    lastCode_ = sqlite3_step(stmt_);
    if (lastCode_ == SQLITE_ROW)
        return true;
    if (lastCode_ == SQLITE_DONE)
        return false;
    const QString text = db_.errorText(lastCode_);
    sqlite3_reset(stmt_);
    throw StoreError(text, kindOf(lastCode_));
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::optional<QString> Statement::text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return QString::fromUtf8(data, size);
}

Transaction::Transaction(Database& db, Kind kind)
    : db_(db) {
    db_.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (committed_)
        return;
    try {
        db_.exec("ROLLBACK");
    } catch (...) {
        // Some failures end the transaction by themselves, and a connection that closes rolls
        // back what is still open; a destructor must not throw either way.
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    committed_ = true;
}

} // namespace wortava::store
