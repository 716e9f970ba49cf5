// SPDX-License-Identifier: EUPL-1.2
#include "editor/EditorModel.h"

#include "store/Backups.h"
#include "store/Database.h"
#include "store/Questions.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace wortava {

using store::QuestionTable;
using store::RecordCursor;
using store::StoreError;

namespace {
EditorModel::Today g_today;
} // namespace

EditorModel::EditorModel() = default;
EditorModel::~EditorModel() = default;

void EditorModel::setBackupClock(Today today) {
    g_today = std::move(today);
}

void EditorModel::open(const store::ResolvedDatabase& db) {
    writable_ = db.writable;
    readOnlyReason_ = db.readOnlyReason.isEmpty()
                          ? QStringLiteral("Die Fragendatenbank ist schreibgeschützt.")
                          : db.readOnlyReason;
    cursor_.open(db.path, writable_ ? store::OpenMode::ReadWrite : store::OpenMode::ReadOnly,
                 QuestionTable::Grammatik);
    databasePath_ = db.path;
    if (writable_) {
        // A restore waits until no editor has the database open.
        presence_ = std::make_unique<store::EditorPresence>(db.path);
        cursor_.setBeforeWrite([this] { backUpBeforeFirstChange(); });
    }
}

bool EditorModel::picturesActive() const {
    return cursor_.isOpen() && cursor_.hasCurrent() &&
           cursor_.recordSource() == QuestionTable::Rechtschreibung;
}

void EditorModel::backUpBeforeFirstChange() {
    const QDate today = g_today ? g_today() : QDate::currentDate();
    if (backupTriedOn_ == today)
        return;
    backupTriedOn_ = today;
    const store::BackupOutcome done = store::makeDailyBackup(databasePath_, today);
    // A database that cannot even be read cannot take the change either: the store says why, and
    // the next change tries the backup again.
    if (done.sourceUnavailable)
        backupTriedOn_ = QDate();
    else if (!done.ok && onBackupFailed)
        onBackupFailed(done.error + QStringLiteral("\n\nIhre Änderungen werden trotzdem gespeichert. "
                                                   "Heute wird es nicht noch einmal versucht."));
}

QString EditorModel::readOnlyLine() const {
    if (writable_ || !cursor_.isOpen())
        return {};
    return readOnlyReason_ + QStringLiteral(" Änderungen können nicht gespeichert werden.");
}

QString EditorModel::readOnlyNextStep() const {
    return QStringLiteral(
               "\n\nSchreibrecht gibt die Person, die Wortava auf diesem Rechner eingerichtet hat: Ihr "
               "Konto braucht Schreibrecht auf „%1“ und seinen Ordner (zum Beispiel über die "
               "Gruppe wortava, siehe SCHULNETZ.md).")
        .arg(QDir::toNativeSeparators(databasePath_.isEmpty() ? QStringLiteral("db1.mdb") : databasePath_));
}

QString EditorModel::readOnlyText() const {
    return readOnlyReason_ + QStringLiteral("\nÄnderungen können nicht gespeichert werden.") +
           readOnlyNextStep();
}

QString EditorModel::failureText(const StoreError& error) const {
    return writable_ ? error.message() : readOnlyText();
}

QString EditorModel::deleteRefusedText() const {
    return readOnlyReason_ + QStringLiteral("\nDer Datensatz kann nicht gelöscht werden.") +
           readOnlyNextStep();
}

void EditorModel::positionCorrection() {
    // An empty table has no record to go to; the cursor then stays on none.
    if (cursor_.isEmpty())
        return;
    if (cursor_.absolutePosition() == RecordCursor::kAfterLast)
        cursor_.setAbsolutePosition(cursor_.recordCount());
    if (cursor_.absolutePosition() == RecordCursor::kBeforeFirst)
        cursor_.setAbsolutePosition(cursor_.recordCount());
}

void EditorModel::recordMoved() {
    if (cursor_.hasCurrent())
        toldEmptyTable_ = false;
}

void EditorModel::tableChosen() {
    toldEmptyTable_ = false;
}

std::optional<EditorModel::LeaveQuestion>
EditorModel::leaveQuestion(const std::array<QString, 3>& texts) const {
    // Only what the teacher typed is judged: records already stored play as they are.
    if (!cursor_.isOpen() || !cursor_.hasPendingChanges() || cursor_.isNewRecordBlank())
        return std::nullopt;
    const QString labels[] = {QStringLiteral("Frage"), QStringLiteral("Falsche Antwort"),
                              QStringLiteral("Richtige Antwort")};
    QStringList empty;
    int firstEmpty = -1;
    for (int i = 0; i < 3; ++i) {
        if (!texts[static_cast<std::size_t>(i)].isEmpty())
            continue;
        empty << QStringLiteral("„%1“").arg(labels[i]);
        if (firstEmpty < 0)
            firstEmpty = i;
    }
    if (empty.isEmpty())
        return std::nullopt;
    const QString fields =
        empty.size() == 1
            ? QStringLiteral("Das Feld %1 ist leer.").arg(empty[0])
            : QStringLiteral("Die Felder %1 und %2 sind leer.")
                  .arg(QStringList(empty.begin(), empty.end() - 1).join(QStringLiteral(", ")), empty.back());
    return LeaveQuestion{fields + QStringLiteral(" Im Quiz erscheint dieser Datensatz dann mit leerem Text."
                                                 "\n\nSoll der Datensatz trotzdem gespeichert werden?"),
                         firstEmpty};
}

EditorModel::Typing EditorModel::typing() {
    // A read-only database: say why at the first attempt to type, instead of ignoring the keys.
    if (!writable_) {
        const auto here = std::make_pair(cursor_.recordSource(), cursor_.absolutePosition());
        if (toldReadOnlyAt_ == here)
            return {false, {}};
        toldReadOnlyAt_ = here;
        return {false, readOnlyText()};
    }
    // An empty table has no record to take the text; once is enough to say so.
    if (cursor_.isOpen() && cursor_.isEmpty()) {
        if (toldEmptyTable_)
            return {false, {}};
        toldEmptyTable_ = true;
        return {false, QStringLiteral("Die gewählte Tabelle ist leer: Es gibt keinen Datensatz, in den "
                                      "Ihre Eingabe geschrieben werden kann.\nKlicken Sie zuerst auf "
                                      "„Neuer Datensatz“.")};
    }
    return {};
}

std::vector<std::pair<std::int64_t, QString>> EditorModel::pictureNames(QuestionTable table,
                                                                        const QString& name) const {
    std::vector<std::pair<std::int64_t, QString>> rows;
    if (databasePath_.isEmpty())
        return rows;
    // A connection of its own: the cursor's may be in the middle of nothing, but it is not ours.
    const store::Database db(databasePath_, store::OpenMode::ReadOnly);
    const QByteArray sql = QByteArrayLiteral("SELECT \"ID\", \"Bild\" FROM \"") + tableName(table).toUtf8() +
                           QByteArrayLiteral("\" WHERE \"Bild\" = ?");
    store::Statement select(db, sql.constData());
    select.bind(1, std::optional<QString>(name));
    while (select.step())
        rows.emplace_back(select.int64(0), select.text(1).value_or(QString()));
    return rows;
}

int EditorModel::otherPictureUsers(const QString& name) const {
    std::optional<std::int64_t> current;
    if (cursor_.hasCurrent() && cursor_.recordSource() == QuestionTable::Rechtschreibung)
        if (const auto id = cursor_.fields(store::ColKey))
            current = id->toLongLong();
    int count = 0;
    for (const auto& row : pictureNames(QuestionTable::Rechtschreibung, name))
        if (row.first != current)
            ++count;
    return count;
}

void EditorModel::noteCopied(const QString& path, const QString& name) {
    copied_.push_back({path, name});
}

QStringList EditorModel::removeStrayCopies() {
    QStringList removed;
    std::vector<Copied> kept;
    for (const Copied& c : copied_) {
        bool named = false;
        try {
            for (QuestionTable table :
                 {QuestionTable::Rechtschreibung, QuestionTable::Grammatik, QuestionTable::Zeiten})
                named = named || !pictureNames(table, c.name).empty();
        } catch (const StoreError&) {
            named = true; // what cannot be checked is kept
        }
        if (named)
            kept.push_back(c);
        else if (QFile::remove(c.path) || !QFile::exists(c.path))
            removed << c.path;
    }
    copied_ = std::move(kept);
    return removed;
}

} // namespace wortava
