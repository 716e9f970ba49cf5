// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "store/QuestionDatabase.h"
#include "store/RecordCursor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace wortava {

namespace store {
class EditorPresence;
class StoreError;
} // namespace store

// What frmEditor knows apart from its widgets: the cursor over the chosen table, whether changes can
// be stored and why not, the check before a typed record is left, and the pictures copied into
// bilder/ during this visit. The screen binds its boxes to cursor() and shows what this says.
class EditorModel {
public:
    EditorModel();
    ~EditorModel();
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    store::RecordCursor& cursor() { return cursor_; }
    const store::RecordCursor& cursor() const { return cursor_; }

    // Opens the resolved database at the grammar table; throws StoreError.
    void open(const store::ResolvedDatabase& db);
    bool writable() const { return writable_; }
    const QString& databasePath() const { return databasePath_; }
    // Without a record, or without the right to write, nothing typed could be stored.
    bool boxesReadOnly() const { return !cursor_.hasCurrent() || !writable_; }
    // The spelling table is shown and has a record: its picture can be shown and changed.
    bool picturesActive() const;
    // The line the editor shows from its opening on, empty while changes can be stored.
    QString readOnlyLine() const;

    // Message texts for a failed store step, a refused delete, and whom a teacher asks.
    QString failureText(const store::StoreError& error) const;
    QString readOnlyText() const;
    QString deleteRefusedText() const;

    // Off the table's ends after a move: back to the last record (an empty table stays on none).
    void positionCorrection();
    // After every move of the cursor.
    void recordMoved();
    void tableChosen();

    // Before a new or edited record is left, with the texts of Frage, falsche and richtige Antwort:
    // the question to ask when one of them is empty, and which of the three to focus on "No".
    struct LeaveQuestion {
        QString text;
        int firstEmpty = 0;
    };
    std::optional<LeaveQuestion> leaveQuestion(const std::array<QString, 3>& texts) const;

    // A key that would change a box: allowed, or refused with a message to show once (empty: refused
    // without a word, as it was said before on this record or table).
    struct Typing {
        bool allowed = true;
        QString tell;
    };
    Typing typing();

    // The day the daily backup goes by; tests set their own. An empty function restores the clock.
    using Today = std::function<QDate()>;
    static void setBackupClock(Today today);
    // Told when the daily backup failed; the change is stored all the same.
    std::function<void(const QString& text)> onBackupFailed;

    // Questions other than the current record whose picture name is `name`, in the spelling table.
    int otherPictureUsers(const QString& name) const;
    // A file this visit put into bilder/ that did not exist before, under the picture name `name`.
    void noteCopied(const QString& path, const QString& name);
    // Removes each file noted that no question in any table names any more; returns their paths.
    // Called when the editor closes and when a record is discarded.
    QStringList removeStrayCopies();

private:
    void backUpBeforeFirstChange();
    QString readOnlyNextStep() const;
    // The picture names that rows of `table` hold, with their row keys.
    std::vector<std::pair<std::int64_t, QString>> pictureNames(store::QuestionTable table,
                                                               const QString& name) const;

    store::RecordCursor cursor_;
    bool writable_ = true;
    QString readOnlyReason_;
    QString databasePath_;
    std::unique_ptr<store::EditorPresence> presence_;
    QDate backupTriedOn_; // one attempt a day, whatever became of it
    bool toldEmptyTable_ = false;
    // The record (table, position) on which typing into a read-only database was last explained:
    // said once per record, not at every key.
    std::optional<std::pair<store::QuestionTable, std::int32_t>> toldReadOnlyAt_;
    struct Copied {
        QString path;
        QString name;
    };
    std::vector<Copied> copied_;
};

} // namespace wortava
