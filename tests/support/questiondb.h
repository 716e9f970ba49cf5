// SPDX-License-Identifier: EUPL-1.2
#pragma once

// Builds small question databases for tests (link wortava_store).

#include "store/Database.h"
#include "store/Questions.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <vector>

namespace testsupport {

struct Row {
    std::optional<QString> frage, falsch, richtig, schwierigkeit, bild;
};

inline std::optional<QString> txt(const char* s) {
    return QString::fromUtf8(s);
}
inline Row row(const char* frage, const char* falsch, const char* richtig, const char* bild = nullptr) {
    return Row{txt(frage), txt(falsch), txt(richtig), txt("leicht"), bild ? txt(bild) : std::nullopt};
}

// Creates db1.mdb in `folder` with the three tables (empty unless given rows).
inline QString makeQuestionDb(const QString& folder, const std::vector<Row>& grammatik = {},
                              const std::vector<Row>& rechtschreibung = {},
                              const std::vector<Row>& zeiten = {}) {
    const QString path = QDir(folder).filePath(QStringLiteral("db1.mdb"));
    QFile::remove(path);
    QFile create(path);
    create.open(QIODevice::WriteOnly);
    create.close();
    wortava::store::Database db(path, wortava::store::OpenMode::ReadWrite);
    db.exec(wortava::store::schemaSql().toUtf8().constData());
    const auto fill = [&](wortava::store::QuestionTable table, const std::vector<Row>& rows) {
        wortava::store::Statement insert(db, wortava::store::insertQuestionSql(table).constData());
        for (const Row& r : rows) {
            insert.reset();
            insert.bind(1, r.frage);
            insert.bind(2, r.falsch);
            insert.bind(3, r.richtig);
            insert.bind(4, r.schwierigkeit);
            insert.bind(5, r.bild);
            insert.step();
        }
    };
    fill(wortava::store::QuestionTable::Grammatik, grammatik);
    fill(wortava::store::QuestionTable::Rechtschreibung, rechtschreibung);
    fill(wortava::store::QuestionTable::Zeiten, zeiten);
    return path;
}

} // namespace testsupport
