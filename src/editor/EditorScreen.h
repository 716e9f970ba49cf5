// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "editor/EditorModel.h"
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
class QuizTextFit;

// frmEditor: pages through one question table and edits it in place through five bound boxes; what it
// knows beyond its widgets is in its EditorModel.
class EditorScreen : public Screen {
    Q_OBJECT

    EditorModel model_; // before the members that refer into it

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
    EditorModel& model() { return model_; }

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
    // The data control is never shown, so it is the model's cursor alone, without a widget.
    store::RecordCursor& Adodc1;
    QPushButton* cmdback;
    // The current spelling question's picture and "Bild wählen …", right of the table options.
    PicturePreview* picture;
    // Under the title from the opening on, while changes cannot be stored.
    Label* lblschreibschutz;
    // Under the boxes: the question or an answer is wider than the quiz shows it.
    Label* lbllaenge;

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
    // Before a new or edited record is left: asks whether to store it when the question or an
    // answer is empty. false: stay on it.
    bool mayLeaveRecord();
    void updateBoxState();
    void updateLengthHint();
    // Runs a step of a button; a store failure updates the boxes and is told in a message box.
    template <typename F> void guarded(F&& step);
    void tellStoreFailed(const store::StoreError& error);
    void restoreOption(QRadioButton* previous);
    // The editor is left: pictures copied in this visit that no question names go again.
    void removeStrayPictures();

    DatabaseResolver resolver_;
    QButtonGroup* tables_ = nullptr;
    QRadioButton* shownOption_ = nullptr; // none at opening, although "grammatik" is shown
    std::unique_ptr<QuizTextFit> fit_;
};

} // namespace wortava
