// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <optional>
#include <utility>

#include "platform/Screens.h"
#include "store/QuestionDatabase.h"
#include "store/RecordCursor.h"

#include <QDate>
#include <functional>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wortava {

class Label;
class PicturePreview;

namespace store {
class EditorPresence;
class StoreError;
} // namespace store

// frmEditor: pages through one question table and edits it in place through five bound boxes.
class EditorScreen : public Screen {
    Q_OBJECT
public:
    using DatabaseResolver = std::function<store::ResolvedDatabase(const QString& workingFolder)>;

    explicit EditorScreen(AppContext& context);
    // Tests pass their own resolver to open a database read-only.
    EditorScreen(AppContext& context, DatabaseResolver resolver);
    ~EditorScreen() override;

    // The day the daily backup goes by; tests set their own. An empty function restores the clock.
    using Today = std::function<QDate()>;
    static void setBackupClock(Today today);

    void load() override;

    Label* lbltitel;
    Label* lblindex;
    Label* Label1;
    Label* Label2;
    Label* Label3;
    Label* Label4;
    QLineEdit* txtnummer;
    QLineEdit* txtfrage;
    QLineEdit* txtfalsch;
    QLineEdit* txtrichtig;
    QLineEdit* txtschwierigkeit;
    QPushButton* cmdneu;
    QPushButton* cmdloeschen;
    QPushButton* cmdzuruck;
    QPushButton* cmdvor;
    QRadioButton* optgramm;
    Label* lblgrammatik;
    QRadioButton* optrecht;
    Label* lblrecht;
    QRadioButton* optzeiten;
    Label* Label5;
    // The data control is never shown, so it is the cursor alone, without a widget.
    store::RecordCursor Adodc1;
    QPushButton* cmdback;
    // The current spelling question's picture and "Bild wählen …", right of the table options.
    PicturePreview* picture;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void onTableChosen(QRadioButton* option, store::QuestionTable table);
    void onForward();
    void onBackward();
    void onNew();
    void onDelete();
    void onBackToMenu();
    void positionCorrection();
    // Before a new or edited record is left: asks whether to store it when the question or an
    // answer is empty. false: stay on it.
    bool mayLeaveRecord();
    void updateBoxState();
    // Runs a step of a button; a store failure updates the boxes and is told in a message box.
    template <typename F> void guarded(F&& step);
    void tellStoreFailed(const store::StoreError& error);
    QString failureText(const store::StoreError& error) const;
    // Whom a teacher asks when the database cannot be written.
    QString readOnlyNextStep() const;
    void restoreOption(QRadioButton* previous);
    // Before the first change of a day: a checked copy of the database in "Sicherungen".
    void backUpBeforeFirstChange();

    DatabaseResolver resolver_;
    QButtonGroup* tables_ = nullptr;
    QRadioButton* shownOption_ = nullptr; // none at opening, although "grammatik" is shown
    bool writable_ = true;
    QString readOnlyReason_;
    bool toldEmptyTable_ = false;
    // The record (table, position) on which typing into a read-only database was last explained:
    // said once per record, not at every key.
    std::optional<std::pair<store::QuestionTable, std::int32_t>> toldReadOnlyAt_;
    QString databasePath_;
    std::unique_ptr<store::EditorPresence> presence_;
    QDate backupTriedOn_; // one attempt a day, whatever became of it
};

} // namespace wortava
