// SPDX-License-Identifier: EUPL-1.2
#include "editor/EditorScreen.h"

#include "editor/PicturePreview.h"
#include "editor/QuizTextFit.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

namespace wortava {

using store::QuestionTable;
using store::RecordCursor;
using store::StoreError;

namespace {

// Connects the editor window's boxes and buttons to the record cursor and the rules kept in the
// model. load() opens the database, and each later move of the cursor runs the move handler, which
// brings boxes, picture and length hint in line with the record. A button that leaves a record
// first passes mayLeaveRecord(). Switching the table, returning to the menu and closing also store
// pending text explicitly before they go on. Store failures in these steps end in a message box,
// while one in load() is passed on as a LoadError.
const QString kFailureCaption = QStringLiteral("Datenbank Editor");

// `parent` owns the button, so the screen may keep the plain pointer without deleting it.
QRadioButton* makeOption(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* option = new OptionButton(parent);
    option->setObjectName(name);
    option->setGeometry(geometry);
    option->setFont(dialogFont());
    return option;
}

// Keys that would change a box's text; navigation and copying stay allowed.
bool editsText(const QKeyEvent* key) {
    // Asked first, because a shortcut such as Ctrl+V carries no printable text and would slip
    // through the last test.
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
        key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
        return true;
    // These two keys change the text too, but their own characters are control characters.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    // "a" counts as an edit. Arrow keys have an empty text, and Enter, Tab and Ctrl+C give control
    // characters, so they pass. The test for empty has to come before at(0).
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

} // namespace

// The resolver keeps a reference to the context and reads converterWait only when load() calls it,
// so the context must outlive the screen.
EditorScreen::EditorScreen(AppContext& context)
    : EditorScreen(context, [&context](const QString& folder) {
        return store::resolveQuestionDatabase(folder, context.converterWait);
    }) {}

// The order of the steps matters: buildLayout() creates the boxes, the picture preview then takes
// txtnummer as its name box, and the boxes are bound to the cursor after that. updateBoxState()
// comes last because it uses the picture, the boxes and fit_ together.
EditorScreen::EditorScreen(AppContext& context, DatabaseResolver resolver)
    : Screen(context, ScreenId::Editor)
    , Adodc1(model_.cursor())
    , resolver_(std::move(resolver))
    , fit_(std::make_unique<QuizTextFit>()) {
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(QStringLiteral("Datenbank Editor"));
    setWindowIcon(windowIcon());
    setClientSizeTwips(10635, 8280, false);
    buildLayout();
    picture = new PicturePreview(context, this, txtnummer);
    // Asked by the preview before it opens the file dialog. A database that cannot be written is
    // explained in a message; a missing record refuses without one.
    picture->mayChangeName = [this] {
        if (!model_.writable())
            messageBoxes().show(this, model_.readOnlyText(), kFailureCaption, MessageButtons::Ok);
        return model_.writable() && Adodc1.hasCurrent();
    };
    // Through the model the preview counts the other questions that use a name and notes the files
    // it has newly copied.
    picture->model = &model_;
    model_.onBackupFailed = [this](const QString& text) {
        messageBoxes().show(this, text, QStringLiteral("Sicherung"), MessageButtons::Ok);
    };
    // After every control of the layout.
    setTabOrder(optzeiten, picture->cmdbild);

    // Each box is bound to its column and is read out by the column's name.
    const std::pair<QString, QLineEdit*> columns[] = {
        {QStringLiteral("Bild"), txtnummer},
        {QStringLiteral("Frage"), txtfrage},
        {QStringLiteral("falsche Antwort"), txtfalsch},
        {QStringLiteral("richtige Antwort"), txtrichtig},
        {QStringLiteral("Schwierigkeitsgrad"), txtschwierigkeit},
    };
    for (const auto& [column, box] : columns) {
        Adodc1.bind(column, box);
        box->setAccessibleName(column);
    }
    // The position is corrected first, because whether the boxes are read-only depends on the
    // record the cursor ends up on. recordMoved() comes after that, so it sees the final position.
    Adodc1.setMoveHandler([this] {
        model_.positionCorrection();
        updateBoxState();
        model_.recordMoved();
    });
    // textChanged also fires when a text is set by the program, so the hint follows a change of
    // record as well as typing.
    for (QLineEdit* box : {txtfrage, txtfalsch, txtrichtig})
        connect(box, &QLineEdit::textChanged, this, &EditorScreen::updateLengthHint);

    connect(cmdvor, &QPushButton::clicked, this, &EditorScreen::onForward);
    connect(cmdzuruck, &QPushButton::clicked, this, &EditorScreen::onBackward);
    connect(cmdneu, &QPushButton::clicked, this, &EditorScreen::onNew);
    connect(cmdloeschen, &QPushButton::clicked, this, &EditorScreen::onDelete);
    connect(cmdback, &QPushButton::clicked, this, &EditorScreen::onBackToMenu);
    // clicked, not toggled: choosing the table already shown reloads it as well.
    connect(optgramm, &QRadioButton::clicked, this,
            [this] { onTableChosen(optgramm, QuestionTable::Grammatik); });
    connect(optrecht, &QRadioButton::clicked, this,
            [this] { onTableChosen(optrecht, QuestionTable::Rechtschreibung); });
    connect(optzeiten, &QRadioButton::clicked, this,
            [this] { onTableChosen(optzeiten, QuestionTable::Zeiten); });
    // Nothing is open before load(), so the boxes start read-only and the picture inactive.
    updateBoxState();
}

EditorScreen::~EditorScreen() = default;

// Creates each control as a child of the screen, which owns it. The header gives the control
// pointers no initial value, so this has to run before anything reads them. Positions are in
// twips, 15 to a pixel: a button of 1815 x 375 is 121 x 25 pixels.
void EditorScreen::buildLayout() {
    lbltitel = new Label(this, QStringLiteral("lbltitel"), QStringLiteral("Datenbankeditor"),
                         twipsRect(1920, 360, 5535, 855));
    lbltitel->setFont(windowsFont(QStringLiteral("Verdana"), 26.25, true));
    lbltitel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblindex = new Label(this, QStringLiteral("lblindex"), QStringLiteral("Bildname"),
                         twipsRect(840, 2280, 735, 255));
    Label1 =
        new Label(this, QStringLiteral("Label1"), QStringLiteral("Frage"), twipsRect(1680, 2280, 2295, 255));
    Label2 = new Label(this, QStringLiteral("Label2"), QStringLiteral("Falsche Antwort"),
                       twipsRect(4200, 2280, 1575, 255));
    Label3 = new Label(this, QStringLiteral("Label3"), QStringLiteral("Richtige Antwort"),
                       twipsRect(5880, 2280, 1455, 255));
    Label4 = new Label(this, QStringLiteral("Label4"), QStringLiteral("Schwierigkeitsgrad"),
                       twipsRect(7440, 2280, 1455, 255));
    txtnummer = makeTextBox(this, QStringLiteral("txtnummer"), twipsRect(840, 2640, 735, 285));
    txtfrage = makeTextBox(this, QStringLiteral("txtfrage"), twipsRect(1680, 2640, 2415, 285));
    txtfalsch = makeTextBox(this, QStringLiteral("txtfalsch"), twipsRect(4200, 2640, 1575, 285));
    txtrichtig = makeTextBox(this, QStringLiteral("txtrichtig"), twipsRect(5880, 2640, 1575, 285));
    txtschwierigkeit =
        makeTextBox(this, QStringLiteral("txtschwierigkeit"), twipsRect(7560, 2640, 1215, 285));
    cmdneu = makeButton(this, QStringLiteral("cmdneu"), QStringLiteral("Neuer Datensatz"),
                        twipsRect(2160, 3480, 1815, 375));
    cmdloeschen = makeButton(this, QStringLiteral("cmdloeschen"), QStringLiteral("Datensatz löschen"),
                             twipsRect(4320, 3480, 1815, 375));
    cmdzuruck = makeButton(this, QStringLiteral("cmdzuruck"), QStringLiteral("<<zurück"),
                           twipsRect(2160, 3960, 1815, 375));
    cmdvor = makeButton(this, QStringLiteral("cmdvor"), QStringLiteral("vorwärts>>"),
                        twipsRect(4320, 3960, 1815, 375));
    optgramm = makeOption(this, QStringLiteral("optgramm"), twipsRect(6360, 3480, 255, 255));
    lblgrammatik = new Label(this, QStringLiteral("lblgrammatik"), QStringLiteral("Grammatiktabelle"),
                             twipsRect(6720, 3480, 1815, 255));
    optrecht = makeOption(this, QStringLiteral("optrecht"), twipsRect(6360, 3960, 255, 255));
    lblrecht = new Label(this, QStringLiteral("lblrecht"), QStringLiteral("Rechtschreibungstabelle"),
                         twipsRect(6720, 3960, 1815, 255));
    optzeiten = makeOption(this, QStringLiteral("optzeiten"), twipsRect(6360, 4440, 255, 255));
    Label5 =
        new Label(this, QStringLiteral("Label5"), QStringLiteral("Zeiten"), twipsRect(6720, 4440, 1815, 255));
    cmdback = makeButton(this, QStringLiteral("cmdback"), QStringLiteral("zurück zum Menu"),
                         twipsRect(5880, 5760, 2055, 255));
    // Between the title and the column labels, where the layout has room for two lines.
    lblschreibschutz =
        new Label(this, QStringLiteral("lblschreibschutz"), QString(), twipsRect(840, 1320, 8955, 510));
    lblschreibschutz->setWordWrap(true);
    lblschreibschutz->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblschreibschutz->setTextColor(QColor(160, 0, 0));
    // Stays hidden until load() knows whether there is a line to show.
    lblschreibschutz->hide();
    // Between the boxes and the buttons below them.
    lbllaenge = new Label(this, QStringLiteral("lbllaenge"), QString(), twipsRect(840, 3000, 8955, 255));
    lbllaenge->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The options have no caption of their own; the label beside each names it.
    const std::pair<QRadioButton*, Label*> named[] = {
        {optgramm, lblgrammatik}, {optrecht, lblrecht}, {optzeiten, Label5}};
    for (const auto& [option, label] : named) {
        label->setBuddy(option);
        option->setAccessibleName(label->text());
    }

    // An exclusive group may start with none checked; only the user's first click checks one.
    tables_ = new QButtonGroup(this);
    tables_->setExclusive(true);
    for (QRadioButton* option : {optgramm, optrecht, optzeiten})
        tables_->addButton(option);

    // Lets eventFilter() see a key before the box itself handles it.
    for (QLineEdit* box : {txtnummer, txtfrage, txtfalsch, txtrichtig, txtschwierigkeit})
        box->installEventFilter(this);

    // The tab order is a cycle; it starts on cmdback, which holds the focus at opening.
    QWidget* const order[] = {cmdback,  txtfalsch,   txtrichtig, txtschwierigkeit, cmdneu,
                              txtfrage, cmdloeschen, cmdzuruck,  cmdvor,           optgramm,
                              optrecht, txtnummer,   optzeiten};
    // Links neighbours only: 13 controls make 12 pairs, and the last pair ends at optzeiten. The
    // constructor then hangs the picture button behind optzeiten.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    cmdback->setFocus();
}

// Resolves the database in the working folder and opens it. Callers see a LoadError with the
// store's message in place of a StoreError. If that happens, the rest is skipped and the controls
// keep the state the constructor gave them.
void EditorScreen::load() {
    try {
        model_.open(resolver_(context().workingFolder));
    } catch (const StoreError& e) {
        throw LoadError(e.message());
    }
    lblschreibschutz->setText(model_.readOnlyLine());
    // The label is only 34 pixels high, so the tooltip holds the whole line even where the label
    // cuts it off.
    lblschreibschutz->setToolTip(model_.readOnlyLine());
    lblschreibschutz->setVisible(!model_.readOnlyLine().isEmpty());
    updateBoxState();
}

void EditorScreen::setBackupClock(Today today) {
    EditorModel::setBackupClock(std::move(today));
}

// Brings everything that depends on the current record up to date: write protection of the boxes,
// picture and length hint. Anything that changes the record or the right to write has to end here.
void EditorScreen::updateBoxState() {
    // Without a record there is nothing a typed text could be written to.
    const bool readOnly = model_.boxesReadOnly();
    for (QLineEdit* box : {txtnummer, txtfrage, txtfalsch, txtrichtig, txtschwierigkeit})
        box->setReadOnly(readOnly);
    // An empty spelling table gets its own explanation. In the other inactive cases the empty text
    // makes the preview use its standard line.
    const bool emptySpelling =
        Adodc1.isOpen() && Adodc1.recordSource() == QuestionTable::Rechtschreibung && !Adodc1.hasCurrent();
    picture->setActive(model_.picturesActive(),
                       emptySpelling ? QStringLiteral("Die Rechtschreibungstabelle ist leer: Es gibt keine "
                                                      "Frage, zu der ein Bild gehört.")
                                     : QString());
    // Has to follow setActive(), since refresh() asks for a picture only while the preview is
    // active.
    picture->refresh();
    updateLengthHint();
}

// The label has room for the first hint, the tooltip lists them all. Without a record the list is
// empty, and value(0) then gives an empty string where an index would be out of range.
void EditorScreen::updateLengthHint() {
    const QStringList hints =
        Adodc1.isOpen() && Adodc1.hasCurrent()
            ? fit_->hints(Adodc1.recordSource(), txtfrage->text(), txtfalsch->text(), txtrichtig->text())
            : QStringList();
    lbllaenge->setText(hints.value(0));
    lbllaenge->setToolTip(hints.join(QLatin1Char('\n')));
}

// Catches StoreError only; other exceptions pass through. The caller goes on after a failure as
// after a success, so code that needs the step to have worked belongs inside the step.
template <typename F> void EditorScreen::guarded(F&& step) {
    try {
        step();
    } catch (const StoreError& e) {
        // The cursor may now stand on no record: the boxes follow it before the message.
        updateBoxState();
        tellStoreFailed(e);
    }
}

// Adds that the typed text is still in the boxes only if the cursor really holds unsaved changes,
// so a failed move without edits does not claim it.
void EditorScreen::tellStoreFailed(const StoreError& error) {
    QString text = model_.failureText(error);
    if (Adodc1.isOpen() && Adodc1.hasPendingChanges())
        text += QStringLiteral("\n\nIhre Eingabe steht weiterhin in den Feldern.");
    messageBoxes().show(this, text, kFailureCaption, MessageButtons::Ok);
}

// "Yes" lets the record go with its gap. "No" puts the focus on the first empty box and returns
// false, and the caller must then stop before it moves, stores or switches anything.
bool EditorScreen::mayLeaveRecord() {
    const auto question = model_.leaveQuestion({txtfrage->text(), txtfalsch->text(), txtrichtig->text()});
    if (!question)
        return true;
    if (messageBoxes().show(this, question->text, kFailureCaption, MessageButtons::YesNo) ==
        MessageAnswer::Yes)
        return true;
    // Same order as the texts given to leaveQuestion(), since firstEmpty indexes both: 1 means
    // txtfalsch.
    QLineEdit* const needed[] = {txtfrage, txtfalsch, txtrichtig};
    needed[question->firstEmpty]->setFocus();
    return false;
}

// Takes back a click that Qt has already turned into a checked button. `previous` is null until a
// table has been chosen by a click, and then all three options must end up unchecked.
void EditorScreen::restoreOption(QRadioButton* previous) {
    if (previous) {
        previous->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    tables_->setExclusive(false);
    for (QAbstractButton* option : tables_->buttons())
        option->setChecked(false);
    // Without this, later clicks could leave two tables checked at once.
    tables_->setExclusive(true);
}

// The clicked option is already checked when this runs, so each early return puts the former one
// back. shownOption_ changes only once the old record is stored, which keeps it on the table whose
// records are on show.
void EditorScreen::onTableChosen(QRadioButton* option, QuestionTable table) {
    if (!mayLeaveRecord()) {
        restoreOption(shownOption_);
        return;
    }
    // Stored before the switch, so that it goes to the table it was typed in.
    try {
        Adodc1.commitPending();
    } catch (const StoreError& e) {
        restoreOption(shownOption_);
        tellStoreFailed(e);
        return;
    }
    shownOption_ = option;
    model_.tableChosen();
    Adodc1.setRecordSource(table);
    // If loading fails here, the new option stays checked, because the record source has already
    // been switched.
    guarded([&] { Adodc1.refresh(); });
}

// An empty table is left alone before any question is asked. A step past the end is put right by
// positionCorrection() in the move handler.
void EditorScreen::onForward() {
    if (Adodc1.isEmpty() || !mayLeaveRecord())
        return;
    guarded([&] { Adodc1.moveNext(); });
}

void EditorScreen::onBackward() {
    if (Adodc1.isEmpty() || !mayLeaveRecord())
        return;
    guarded([&] { Adodc1.movePrevious(); });
}

// No test for an empty table, unlike paging: this is how its first record is made.
void EditorScreen::onNew() {
    if (!mayLeaveRecord())
        return;
    guarded([&] {
        Adodc1.addNew();
        model_.positionCorrection();
    });
}

// Without a record nothing happens, and a read-only database is explained before the teacher is
// asked to confirm. mayLeaveRecord() is not called, as empty texts do not matter in a record about
// to go.
void EditorScreen::onDelete() {
    if (!Adodc1.hasCurrent())
        return;
    if (!model_.writable()) {
        messageBoxes().show(this, model_.deleteRefusedText(), kFailureCaption, MessageButtons::Ok);
        return;
    }
    if (messageBoxes().show(this, QStringLiteral("Wollen Sie den Datensatz wirklich löschen?"),
                            QStringLiteral("Löschen?"), MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    // Moving to the last record gives the cursor a place to stand after the delete. If the delete
    // throws, the move is skipped and the cursor is not sent elsewhere.
    guarded([&] {
        Adodc1.deleteCurrent();
        Adodc1.moveLast();
    });
    // What was copied for the deleted question alone goes with it.
    model_.removeStrayCopies();
}

void EditorScreen::removeStrayPictures() {
    model_.removeStrayCopies();
}

// If storing fails, the editor stays open with the typed text still in its boxes.
void EditorScreen::onBackToMenu() {
    if (!mayLeaveRecord())
        return;
    try {
        Adodc1.commitPending();
    } catch (const StoreError& e) {
        tellStoreFailed(e);
        return;
    }
    // Must follow the commit: until the record is stored, no row names a picture just chosen for
    // it, and its file would be removed as unused.
    removeStrayPictures();
    screenSwitch(this, ScreenId::Menu);
}

// Ignoring the event keeps the window open. That happens when the teacher wants to fill an empty
// text, or does not want to lose text that could not be stored.
void EditorScreen::closeEvent(QCloseEvent* event) {
    if (!mayLeaveRecord()) {
        event->ignore();
        return;
    }
    // The window can also be closed while no database is open, and then there is nothing to store.
    if (Adodc1.isOpen()) {
        try {
            Adodc1.commitPending();
        } catch (const StoreError& e) {
            // Closing ends the program: the teacher decides whether the typed text may go.
            const QString text =
                model_.failureText(e) + QStringLiteral("\n\nSoll der Editor trotzdem geschlossen werden? "
                                                       "Ihre Eingabe geht dann verloren.");
            if (messageBoxes().show(this, text, kFailureCaption, MessageButtons::OkCancel) !=
                MessageAnswer::Ok) {
                event->ignore();
                return;
            }
        }
    }
    // After the commit, as in onBackToMenu(). If the text was given up instead, a picture copied
    // only for it goes too.
    removeStrayPictures();
    Screen::closeEvent(event);
}

// A read-only box would swallow a key without a word, so the reason is told from here. Returning
// true stops the key before it reaches the box.
bool EditorScreen::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, because the cast to QKeyEvent is valid only for a key event.
    if (event->type() != QEvent::KeyPress || !editsText(static_cast<QKeyEvent*>(event)))
        return Screen::eventFilter(watched, event);
    // Called once for each key, since the model remembers what it has already told.
    const EditorModel::Typing typing = model_.typing();
    if (!typing.allowed) {
        if (!typing.tell.isEmpty())
            messageBoxes().show(this, typing.tell, kFailureCaption, MessageButtons::Ok);
        return true;
    }
    return Screen::eventFilter(watched, event);
}

} // namespace wortava
