// SPDX-License-Identifier: EUPL-1.2
#include "editor_fixture.h"

#include "store/Questions.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace editortest {

namespace {

sqlite3* openDb(const QString& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    return db;
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

Row tagged(std::int64_t id, const QString& tag) {
    return Row{id,
               {tag, tag + QStringLiteral(" falsch"), tag + QStringLiteral(" richtig"),
                QStringLiteral("leicht"), QStringLiteral("bild_") + tag}};
}

QString makeDatabase(const QString& folder, const std::vector<Row>& grammatik,
                     const std::vector<Row>& rechtschreibung, const std::vector<Row>& zeiten) {
    const QString path = QDir(folder).filePath(QStringLiteral("db1.mdb"));
    QFile::remove(path);
    sqlite3* db = openDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    check(db, sqlite3_exec(db, wortava::store::schemaSql().toUtf8().constData(), nullptr, nullptr, nullptr));
    const auto fill = [db](const char* table, const std::vector<Row>& rows) {
        const QByteArray sql = QByteArray("INSERT INTO \"") + table +
                               "\" (\"ID\", \"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
                               "\"Schwierigkeitsgrad\", \"Bild\") VALUES (?, ?, ?, ?, ?, ?)";
        sqlite3_stmt* insert = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr));
        for (const Row& r : rows) {
            sqlite3_reset(insert);
            if (r.id != 0)
                sqlite3_bind_int64(insert, 1, r.id);
            else
                sqlite3_bind_null(insert, 1);
            for (int i = 0; i < 5; ++i) {
                const Value& v = r.columns[static_cast<std::size_t>(i)];
                if (v)
                    sqlite3_bind_text(insert, i + 2, v->toUtf8().constData(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(insert, i + 2);
            }
            check(db, sqlite3_step(insert));
        }
        sqlite3_finalize(insert);
    };
    fill("grammatik", grammatik);
    fill("rechtschreibung", rechtschreibung);
    fill("zeiten", zeiten);
    sqlite3_close(db);
    return path;
}

std::vector<Row> readTable(const QString& path, const char* table) {
    sqlite3* db = openDb(path, SQLITE_OPEN_READONLY);
    sqlite3_busy_timeout(db, 5000);
    const QByteArray sql = QByteArray("SELECT \"ID\", \"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
                                      "\"Schwierigkeitsgrad\", \"Bild\" FROM \"") +
                           table + "\" ORDER BY rowid";
    sqlite3_stmt* select = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr));
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        Row r;
        r.id = sqlite3_column_int64(select, 0);
        for (int i = 0; i < 5; ++i)
            if (sqlite3_column_type(select, i + 1) != SQLITE_NULL)
                r.columns[static_cast<std::size_t>(i)] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, i + 1)));
        rows.push_back(r);
    }
    sqlite3_finalize(select);
    const bool ok = rc == SQLITE_DONE;
    const std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (!ok)
        throw std::runtime_error(error);
    return rows;
}

void execSql(const QString& path, const char* sql) {
    sqlite3* db = openDb(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(error);
}

QString integrityCheck(const QString& path) {
    sqlite3* db = openDb(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    } else {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

ExclusiveLock::ExclusiveLock(const QString& path)
    : db_(openDb(path, SQLITE_OPEN_READWRITE)) {
    if (sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error(error);
    }
}

ExclusiveLock::~ExclusiveLock() {
    release();
}

void ExclusiveLock::release() {
    if (!db_)
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

} // namespace editortest
