// SPDX-License-Identifier: EUPL-1.2
// The editor's picture preview and "Bild wählen …", through the shown editor as a teacher uses it.
#include "editor/EditorScreen.h"
#include "editor/PicturePreview.h"
#include "editor_fixture.h"

#include "ScriptedMessageBoxes.h"
#include "WmfWriter.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"
#include "platform/pictures/PictureRequest.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace wortava;
using namespace std::chrono_literals;
using editortest::Row;

namespace {

// The two colours tell the tests what is on screen: a pixel near kPicture comes from a real
// picture, one near kPlaceholder from unbenannt.bmp. They differ by 340 summed over the channels,
// far beyond the tolerance of near().
const QColor kPicture(200, 30, 30);
const QColor kPlaceholder(30, 30, 200);

// Builds a row of the spelling table in column order: question, wrong answer, right answer, level,
// picture name. The picture name is therefore columns[4], which the tests read back from the
// database; std::nullopt gives a record without one.
Row spelling(const char* answer, std::optional<QString> bild) {
    Row r;
    r.columns = {QStringLiteral("Wie schreibt man das?"), QStringLiteral("falsch"), QString::fromUtf8(answer),
                 QStringLiteral("leicht"), std::move(bild)};
    return r;
}

// One rectangle covers the whole drawing, so any point inside w x h has the given colour. Each
// arg() call fills both places of its number, hence width and height are passed once.
QByteArray svgOf(int w, int h, const QColor& color) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\"><rect width=\"%1\" "
               "height=\"%2\" fill=\"%3\"/></svg>")
        .arg(w)
        .arg(h)
        .arg(color.name())
        .toUtf8();
}

// Sums the differences of the three channels and allows up to 15, because JPEG and scaling shift
// colours slightly: (200, 30, 30) against (204, 28, 33) gives 4 + 2 + 3 = 9 and passes.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 16;
}

// Runs the real editor on two temporary folders: program holds bilder/ with the pictures, work
// holds the database. SetUp() only prepares them; a test calls open() itself, so it can change
// files or rows first. After that it clicks the editor's own buttons and reads the result through
// line() and at(), which wait for the picture to arrive.
class EditorPictures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid() && program.isValid());
        context.setMessageBoxes(&boxes);
        context.workingFolder = work.path();
        context.programFolder = program.path();
        context.pictureDeadline = 60s; // pictures are not timed here, however loaded the machine
        context.screens.setFactory(ScreenId::Menu,
                                   [](wortava::AppContext& c) { return new Screen(c, ScreenId::Menu); });
        ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("bilder")));
        QImage placeholder(30, 30, QImage::Format_RGB32);
        placeholder.fill(kPlaceholder);
        placeholder.save(bilder("unbenannt.bmp"), "BMP");
        testsupport::writeFile(bilder("katze.svg"), svgOf(50, 40, kPicture));
        QImage photo(800, 600, QImage::Format_RGB32); // a photo: larger than the quiz's box
        photo.fill(kPicture);
        photo.save(bilder("foto.png"), "PNG");
        // A 60 x 60 piece of the photo at quality 100, which keeps the colour within what near()
        // accepts.
        photo.copy(0, 0, 60, 60).save(bilder("vogel.jpg"), "JPEG", 100);
        QFile::copy(QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder/hund.wmf"), bilder("hund.wmf"));
        // A metafile larger than the box, 400 x 300 at 96 per inch.
        testsupport::writeFile(bilder("gross.wmf"), WmfWriter()
                                                        .placeable(0, 0, 400, 300, 96)
                                                        .window(0, 0, 400, 300)
                                                        .solid(kPicture)
                                                        .rectangle(0, 0, 400, 300)
                                                        .finish());
        // The name "kaputt" has an unreadable metafile and a good SVG. The metafile comes first in
        // the search, so its failure has to lead to the placeholder.
        testsupport::writeFile(bilder("kaputt.wmf"), "kein Bild");
        testsupport::writeFile(bilder("kaputt.svg"), svgOf(50, 40, kPicture)); // never taken instead
        // The order of these records matters: tests reach them by counting clicks on cmdvor, with
        // 1 = katze, 2 = foto, 5 = gross and 8 = no name. "maus" has no file in bilder/ at all.
        db = editortest::makeDatabase(
            work.path(), {editortest::tagged(101, "G1")},
            {spelling("Katze", QStringLiteral("katze")), spelling("Foto", QStringLiteral("foto")),
             spelling("Vogel", QStringLiteral("vogel")), spelling("Hund", QStringLiteral("hund")),
             spelling("Gross", QStringLiteral("gross")), spelling("Maus", QStringLiteral("maus")),
             spelling("Igel", QStringLiteral("kaputt")), spelling("Fisch", std::nullopt)},
            {});
    }
    // The editor goes first, while the context and message boxes it was given still exist. No
    // event loop runs here, so deferred deletions are delivered by hand. Then the picture workers
    // must finish before the temporary folders vanish with the fixture. A test that never opened
    // an editor deletes a null pointer, which does nothing.
    void TearDown() override {
        delete editor;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pictures::PictureRequest::waitForWorkers(20s));
        context.pictureDeadline = pictures::PictureRequest::kDefaultDeadline;
    }
    QString bilder(const QString& name) const { return QDir(program.path()).filePath("bilder/" + name); }

    // Without a resolver the editor finds its database by its own means; a test that passes one
    // decides the file and whether it is writable. preview points into the new editor, so it has
    // to be fetched again after each open().
    void open(EditorScreen::DatabaseResolver resolver = {}) {
        editor = resolver ? new EditorScreen(context, std::move(resolver)) : new EditorScreen(context);
        editor->load();
        editor->show();
        preview = editor->picture;
    }
    // Until the pictures asked for have come and the typing pause is over.
    void settle() {
        // Waits in steps of 10 ms, at most about 4 seconds. Even with nothing pending it goes on
        // until i is 16, some 170 ms, because a request that is still held back by the typing
        // pause does not count as pending yet. When time runs out it just returns, and the check
        // that follows judges what is there.
        for (int i = 0; i < 400; ++i) {
            QTest::qWait(10);
            if (pictures::PictureRequest::pendingCount() == 0 && i > 15)
                break;
        }
        QCoreApplication::processEvents();
    }
    // Reads one pixel of the preview box as drawn, once the picture has settled. The point counts
    // from the top left corner of the grabbed image.
    QColor at(QPoint p) {
        settle();
        return preview->imgvorschau->grab().toImage().pixelColor(p);
    }
    QString line() {
        settle();
        return preview->lblvorschau->text();
    }

    // Declared ahead of boxes and context so that both are gone before the folders are removed;
    // context, which holds a pointer to boxes, is last and so destroyed first.
    QTemporaryDir work, program;
    ScriptedMessageBoxes boxes;
    QString db;
    // Owned by the fixture: TearDown() deletes it, and a test that wants a second editor deletes
    // the first before calling open() again.
    EditorScreen* editor = nullptr;
    // Belongs to the editor and is dangling once that is deleted, until open() sets it anew.
    PicturePreview* preview = nullptr;
    AppContext context;
};

TEST_F(EditorPictures, EachRecordShowsItsPictureAsTheQuizWouldOrThePlaceholderAndWhy) {
    open();
    EXPECT_FALSE(preview->cmdbild->isEnabled()) << "the grammar table has no pictures";
    EXPECT_FALSE(preview->imgvorschau->isEnabled());
    EXPECT_FALSE(preview->imgvorschau->hasPicture());
    // Switches to the spelling table and its first record, which is where the walk through the
    // expected lines begins.
    editor->optrecht->click();
    struct Expected {
        const char* line; // the start of the line under the box
        QColor topLeft;   // invalid: not checked (the metafile's own colours)
    };
    // One entry for each spelling record in the order SetUp() inserts them, since the loop moves
    // on by one click per entry.
    const Expected expected[] = {
        {"bilder/katze.svg", kPicture},
        {"bilder/foto.png\nGrößer als das Bildfeld (800 × 600): Das Quiz zeigt es ganz, auf das Feld "
         "verkleinert.",
         kPicture},
        {"bilder/vogel.jpg", kPicture},
        {"bilder/hund.wmf", QColor()},
        {"bilder/gross.wmf\nGrößer als das Bildfeld (400 × 300): Das Quiz zeigt das Metafile unverkleinert "
         "ab "
         "der linken oberen Ecke; was über das Feld hinausgeht, fehlt.",
         kPicture},
        {"bilder/maus.wmf fehlt (auch .svg, .png, .jpg)", kPlaceholder},
        {"bilder/kaputt.wmf kann nicht gezeigt werden: ", kPlaceholder},
        {"Kein Bildname eingetragen", kPlaceholder},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.line);
        EXPECT_TRUE(preview->cmdbild->isEnabled());
        // Only the beginning is compared: for the broken metafile the line goes on with a reason
        // that is not fixed here.
        EXPECT_TRUE(line().startsWith(QString::fromUtf8(e.line))) << line().toStdString();
        ASSERT_TRUE(preview->imgvorschau->hasPicture());
        if (e.topLeft.isValid()) {
            // (3, 3) lies inside even the smallest pictures, the 30 x 30 placeholder and the 50 x
            // 40 SVG, so it never hits the bare box colour.
            EXPECT_TRUE(near(at({3, 3}), e.topLeft)) << at({3, 3}).name().toStdString();
        }
        editor->cmdvor->click();
    }
    // Sizes: the SVG (50 x 40) unscaled on the box colour; the photo whole, fitted into the quiz's box
    // and that into the preview; the large metafile's 193 x 233 corner shrunk to the box.
    editor->optrecht->click(); // back to the first record
    // (45, 35) is still inside the 50 x 40 drawing and (60, 60) outside it. Were the SVG enlarged
    // to fill the box, the second point would show the picture's colour instead of the background.
    EXPECT_TRUE(near(at({45, 35}), kPicture));
    EXPECT_EQ(at({60, 60}), preview->imgvorschau->background());
    editor->cmdvor->click();
    settle();
    // The pixmap may hold more pixels on a scaled display; the device-independent size is the one
    // to compare with the preview's constants.
    QSize picture = preview->imgvorschau->picture().deviceIndependentSize().toSize();
    // The photo is 800 x 600, so its width fills the preview and the height follows from the ratio
    // 600 / 800.
    EXPECT_EQ(picture, QSize(PicturePreview::kWidthPx, 600 * PicturePreview::kWidthPx / 800));
    // Three steps on from foto, the second record, to gross, the fifth.
    for (int i = 0; i < 3; ++i)
        editor->cmdvor->click();
    settle();
    picture = preview->imgvorschau->picture().deviceIndependentSize().toSize();
    EXPECT_EQ(picture.height(), PicturePreview::kHeightPx);
    // The corner is 193 wide and 233 high, so here the height fills the preview and the width
    // shrinks by the same factor.
    EXPECT_EQ(picture.width(), qRound(193.0 * PicturePreview::kHeightPx / 233));
    // A table without pictures again: the button is disabled and the last record's picture must
    // not stay behind.
    editor->optzeiten->click();
    EXPECT_FALSE(preview->cmdbild->isEnabled());
    EXPECT_FALSE(preview->imgvorschau->hasPicture());
}

TEST_F(EditorPictures, ThePreviewFollowsTheBildnameBoxAsItIsTyped) {
    open();
    editor->optrecht->click();
    editor->cmdvor->click(); // foto
    EXPECT_TRUE(line().startsWith(QStringLiteral("bilder/foto.png")));
    // With the old name selected, the first key replaces "foto"; otherwise the letters would be
    // added to it.
    editor->txtnummer->selectAll();
    // Real key events, so the box changes the way it does under a teacher's hands. "vog" names no
    // file, and the line lists the endings that were tried.
    QTest::keyClicks(editor->txtnummer, QStringLiteral("vog"));
    EXPECT_EQ(line(), QStringLiteral("bilder/vog.wmf fehlt (auch .svg, .png, .jpg)"));
    EXPECT_TRUE(near(at({3, 3}), kPlaceholder));
    // Completes the name to "vogel". There is no .wmf, .svg or .png of it, so the search ends at
    // the .jpg.
    QTest::keyClicks(editor->txtnummer, QStringLiteral("el"));
    EXPECT_EQ(line(), QStringLiteral("bilder/vogel.jpg"));
    // An ending typed along is answered with a hint on how to write the name, not with a report
    // that "vogel.jpg.wmf" is missing.
    QTest::keyClicks(editor->txtnummer, QStringLiteral(".jpg"));
    EXPECT_EQ(line(), QStringLiteral("Bildname ohne Endung eintragen: „vogel“ statt „vogel.jpg“"));
}

TEST(PictureNames, AChosenFileIsCopiedUnderACleanName) {
    // Letters become lower case, umlauts and ß two letters, accents are dropped, hyphens stay. A
    // run of other characters turns into one underscore, and none is left at the ends: in "  Café
    // (2)  " the " (" becomes "_" and the rest falls away, giving "cafe_2". If nothing usable
    // remains, the name is "bild".
    const std::pair<const char*, const char*> cases[] = {
        {"Katze", "katze"},
        {"Mein Hund", "mein_hund"},
        {"Äpfel und Öl", "aepfel_und_oel"},
        {"Straße-Süd", "strasse-sued"},
        {"  Café (2)  ", "cafe_2"},
        {"IMG_2024.01", "img_2024_01"},
        {"...", "bild"},
        {"日本", "bild"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PicturePreview::cleanBaseName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(EditorPictures, BildWaehlenCopiesIntoBilderAsksBeforeReplacingAndFillsTheName) {
    QTemporaryDir elsewhere;
    // Capitals, a space, an umlaut and an upper-case ending at once: the stored file has to be
    // mein_kaetzchen.png.
    const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("Mein Kätzchen.PNG"));
    QImage green(20, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.save(chosen, "PNG");
    open();
    editor->optrecht->click();
    // Takes the place of the file dialog: a click on cmdbild gets this path at once. The test
    // rewrites the file under the same path later, so the next click chooses new content with an
    // old name.
    preview->chooseFile = [&](QWidget*) { return chosen; };

    preview->cmdbild->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), testsupport::readFile(chosen));
    EXPECT_EQ(editor->txtnummer->text(), QStringLiteral("mein_kaetzchen"));
    EXPECT_EQ(line(), QStringLiteral("bilder/mein_kaetzchen.png"));
    editor->cmdvor->click(); // stored with the record, as if typed
    // Read from the database file itself, past the editor: row 0 is the first spelling record,
    // column 4 its picture name.
    EXPECT_EQ(editortest::readTable(db, "rechtschreibung")[0].columns[4], QStringLiteral("mein_kaetzchen"));

    // The same name again: asked first; Cancel keeps the file there, Replace replaces it.
    const QByteArray before = testsupport::readFile(bilder("mein_kaetzchen.png"));
    // Another colour under the same path makes the bytes differ, so the comparisons below can tell
    // the kept file from the replaced one.
    green.fill(Qt::yellow);
    green.save(chosen, "PNG");
    // The answer has to be set before the click, because the click asks and goes on within the
    // same call. The editor now stands on the second record, foto.
    boxes.setNextAnswer(MessageAnswer::Cancel);
    preview->cmdbild->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::KeepBothReplaceCancel);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("mein_kaetzchen.png")));
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), before);
    EXPECT_TRUE(line().startsWith(QStringLiteral("bilder/foto.png"))) << "nothing changed";
    boxes.setNextAnswer(MessageAnswer::Replace);
    preview->cmdbild->click();
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), testsupport::readFile(chosen));

    // A metafile of that name would be shown first: the new picture gets a name of its own.
    const QString hund = QDir(elsewhere.path()).filePath(QStringLiteral("Hund.svg"));
    testsupport::writeFile(hund, svgOf(10, 10, Qt::green));
    preview->chooseFile = [&](QWidget*) { return hund; };
    preview->cmdbild->click();
    // hund.wmf is already there and is looked for before any .svg, so a file stored as hund.svg
    // would never be seen. The number makes a name of its own.
    EXPECT_EQ(editor->txtnummer->text(), QStringLiteral("hund-2"));
    EXPECT_TRUE(QFile::exists(bilder("hund-2.svg")));
}

TEST_F(EditorPictures, WhatCannotBeCopiedChangesNothing) {
    QTemporaryDir elsewhere;
    const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("neu.png"));
    QImage(10, 10, QImage::Format_RGB32).save(chosen, "PNG");
    testsupport::writeFile(QDir(elsewhere.path()).filePath(QStringLiteral("text.txt")), "kein Bild");
    open();
    editor->optrecht->click();
    // Kept to show that neither the refusals nor the cancelled dialog touch the name box.
    const QString name = editor->txtnummer->text();

    preview->chooseFile = [&](QWidget*) {
        return QDir(elsewhere.path()).filePath(QStringLiteral("text.txt"));
    };
    preview->cmdbild->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("kein Bild, das das Quiz zeigen kann")));

    // bilder/ that cannot take a file (here a file in its place: root may write anywhere else).
    ASSERT_TRUE(QDir(bilder(QString())).removeRecursively());
    testsupport::writeFile(QDir(program.path()).filePath(QStringLiteral("bilder")), "eine Datei");
    preview->chooseFile = [&](QWidget*) { return chosen; };
    boxes.clear();
    preview->cmdbild->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("Das Bild kann nicht nach")));
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral("Es wurde nichts geändert.")));
    EXPECT_EQ(editor->txtnummer->text(), name);
    // The flag counts as much as the text: a name box marked as modified would make the record
    // look typed in although nothing was copied.
    EXPECT_FALSE(editor->txtnummer->isModified());

    boxes.clear();
    // An empty path means that no file was chosen, which is no error and so brings no message.
    preview->chooseFile = [](QWidget*) { return QString(); }; // the dialog cancelled
    preview->cmdbild->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(editor->txtnummer->text(), name);
}

TEST_F(EditorPictures, AReadOnlyDatabaseSaysWhyAndCopiesNothing) {
    // Hands the editor the fixture's own database but marks it as not writable; the reason given
    // here is what the message has to begin with.
    open([this](const QString&) {
        store::ResolvedDatabase r{db, false, QStringLiteral("Die Fragendatenbank ist schreibgeschützt.")};
        return r;
    });
    editor->optrecht->click();
    // Counts how often a file is asked for, since a dialog that opens and returns nothing would
    // leave no other trace.
    int asked = 0;
    preview->chooseFile = [&](QWidget*) {
        ++asked;
        return QString();
    };
    preview->cmdbild->click();
    EXPECT_EQ(asked, 0) << "no dialog for a name that could not be kept";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(
        boxes.shown()[0].text.startsWith(QStringLiteral("Die Fragendatenbank ist schreibgeschützt.")));
    EXPECT_TRUE(line().startsWith(QStringLiteral("bilder/katze.svg")))
        << "the preview still shows the picture";
}

} // namespace

namespace {

// The format needs an alpha channel, which RGB32 lacks. The clear corner spans a quarter of the
// width and of the height: 250 x 250 pixels in a 1000 x 1000 picture, about 96 x 96 once that is
// reduced to 386 x 386.
QImage withTransparentCorner(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kPicture);
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            image.setPixelColor(x, y, Qt::transparent);
    return image;
}

// A photo much larger than the box is stored reduced to twice the box, in its own format; a smaller
// picture is copied byte for byte.
TEST_F(EditorPictures, APhotoMuchLargerThanTheBoxIsStoredReducedInItsOwnFormat) {
    QTemporaryDir elsewhere;
    const auto file = [&](const char* name) {
        return QDir(elsewhere.path()).filePath(QString::fromUtf8(name));
    };
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(kPicture);
    ASSERT_TRUE(photo.save(file("Scheune.jpg"), "JPEG", 95));
    ASSERT_TRUE(withTransparentCorner(1000, 1000).save(file("Pferd.png"), "PNG"));
    ASSERT_TRUE(withTransparentCorner(300, 200).save(file("Klein.png"), "PNG"));
    struct Case {
        const char* chosen;
        const char* stored;
        QByteArray format;
        QSize size; // invalid: copied as it is
        bool transparent;
    };
    // Twice the quiz's box of 193 x 233 is 386 x 466. The 1600 x 1200 photo shrinks to 386 wide,
    // and 1200 x 386 / 1600 = 289.5 is stored as 289. The square becomes 386 x 386. At 300 x 200
    // the last one exceeds the box itself but not twice the box, so it stays as it is.
    const Case cases[] = {
        {"Scheune.jpg", "scheune.jpg", "jpeg", QSize(386, 289), false},
        {"Pferd.png", "pferd.png", "png", QSize(386, 386), true},
        {"Klein.png", "klein.png", "png", QSize(), true},
    };
    open();
    editor->optrecht->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        preview->chooseFile = [&](QWidget*) { return file(c.chosen); };
        preview->cmdbild->click();
        // All three are chosen for the same record, but their stored names differ from each other
        // and from those in bilder/, so there is nothing to ask about.
        EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join(" | ").toStdString();
        QImageReader reader(bilder(c.stored));
        EXPECT_EQ(reader.format(), c.format);
        const QImage stored = reader.read();
        ASSERT_FALSE(stored.isNull());
        // A default QSize is invalid, which selects the branch for the unchanged copy.
        if (c.size.isValid()) {
            EXPECT_EQ(stored.size(), c.size);
            // Opened again for its measurements, which the line quotes next to the new ones: "386
            // × 289 statt 1600 × 1200 Pixel" for the first case.
            const QImage original(file(c.chosen));
            EXPECT_TRUE(
                line().contains(QStringLiteral("Verkleinert gespeichert: %1 × %2 statt %3 × %4 Pixel.")
                                    .arg(c.size.width())
                                    .arg(c.size.height())
                                    .arg(original.width())
                                    .arg(original.height())))
                << line().toStdString();
        } else {
            EXPECT_EQ(testsupport::readFile(bilder(c.stored)), testsupport::readFile(file(c.chosen)));
            EXPECT_FALSE(line().contains(QStringLiteral("Verkleinert")));
        }
        EXPECT_EQ(stored.hasAlphaChannel(), c.transparent);
        if (c.transparent) {
            // (2, 2) lies well inside the clear corner also after the reduction, and the point
            // near the opposite corner well outside it. Together they show that transparency
            // survived and did not spread.
            EXPECT_EQ(stored.pixelColor(2, 2).alpha(), 0);
            EXPECT_TRUE(near(stored.pixelColor(stored.width() - 3, stored.height() - 3), kPicture));
        }
        // The narrow box shows the name's beginning.
        EXPECT_EQ(editor->txtnummer->cursorPosition(), 0);
        EXPECT_EQ(editor->txtnummer->text(), QFileInfo(bilder(c.stored)).completeBaseName());
    }
}

// Checked before anything is copied: what the quiz cannot draw is refused with the reason.
TEST_F(EditorPictures, APictureTheQuizCannotShowIsRefusedAndNothingIsCopied) {
    QTemporaryDir elsewhere;
    // Each ending is one the quiz knows, so the name alone gives no ground for refusal and the
    // content has to be examined. The PNG is 18 bytes long: its correct signature of eight, then
    // ten bytes of text.
    const std::pair<const char*, QByteArray> files[] = {
        {"Kaputt.png", QByteArray("\x89PNG\r\n\x1a\n kein Rest", 18)},
        {"Leer.jpg", QByteArray()},
        {"Text.svg", "kein SVG, nur Text"},
        {"Alt.wmf", "kein Metafile"},
    };
    open();
    editor->optrecht->click();
    const QString name = editor->txtnummer->text();
    // The folder's list of names is compared after every attempt, so a half-written or renamed
    // copy would show up too.
    const QStringList before = QDir(bilder(QString())).entryList(QDir::Files);
    for (const auto& [fileName, bytes] : files) {
        SCOPED_TRACE(fileName);
        const QString chosen = QDir(elsewhere.path()).filePath(QString::fromUtf8(fileName));
        testsupport::writeFile(chosen, bytes);
        preview->chooseFile = [&](QWidget*) { return chosen; };
        boxes.clear();
        preview->cmdbild->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        // The message quotes the file as the teacher knows it, with its capitals, not under the
        // cleaned name.
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(
            QStringLiteral("„%1“ kann das Quiz nicht zeigen: ").arg(QString::fromUtf8(fileName))))
            << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral("Es wurde nichts kopiert.")));
        EXPECT_EQ(QDir(bilder(QString())).entryList(QDir::Files), before);
        EXPECT_EQ(editor->txtnummer->text(), name);
    }
}

// The question names how many other questions show the picture; "keep both" stores the new one
// beside it.
TEST_F(EditorPictures, TheOverwriteQuestionCountsTheOtherQuestionsThatUseThePicture) {
    QTemporaryDir elsewhere;
    const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("Katze.svg"));
    testsupport::writeFile(chosen, svgOf(10, 10, Qt::green));
    const QByteArray katze = testsupport::readFile(bilder("katze.svg"));
    struct Case {
        int record; // 1 names "katze" itself
        const char* sql;
        const char* said; // empty: no count in the question
    };
    // The record being edited is not counted. On record 1 nobody else uses katze, so no number is
    // named; seen from record 2 there is one user. The UPDATE adds Vogel and Hund, which makes
    // three. Its rows stay changed, so this case has to come last.
    const Case cases[] = {
        {1, nullptr, ""},
        {2, nullptr, "„katze.svg“. Es wird auch von 1 weiteren Frage benutzt."},
        {2, "UPDATE rechtschreibung SET Bild = 'katze' WHERE \"richtige Antwort\" IN ('Vogel', 'Hund')",
         "„katze.svg“. Es wird auch von 3 weiteren Fragen benutzt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        if (c.sql)
            editortest::execSql(db, c.sql);
        // A new editor for each case, so that it reads the rows as they are now; the first time
        // round the pointer is still null.
        delete editor;
        open();
        editor->optrecht->click();
        for (int i = 1; i < c.record; ++i)
            editor->cmdvor->click();
        preview->chooseFile = [&](QWidget*) { return chosen; };
        boxes.clear();
        // Cancel leaves katze.svg and the record as they were, so the next case starts from the
        // same files.
        boxes.setNextAnswer(MessageAnswer::Cancel);
        preview->cmdbild->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        const QString text = boxes.shown()[0].text;
        EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::KeepBothReplaceCancel);
        EXPECT_TRUE(text.startsWith("In bilder/ gibt es schon „katze.svg“.")) << text.toStdString();
        if (*c.said)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << text.toStdString();
        else
            EXPECT_FALSE(text.contains("weitere")) << text.toStdString();
        // The name for the second file is already fixed when the question is asked, and the last
        // step below checks that exactly this one is used.
        EXPECT_TRUE(text.contains("Beide behalten: Das gewählte Bild wird als „katze-2.svg“ gespeichert."));
    }
    // Keep both: the new picture beside the old one, which all its questions still show.
    boxes.clear();
    preview->cmdbild->click(); // the scripted boxes answer KeepBoth, the first button
    EXPECT_EQ(editor->txtnummer->text(), "katze-2");
    EXPECT_EQ(testsupport::readFile(bilder("katze-2.svg")), testsupport::readFile(chosen));
    EXPECT_EQ(testsupport::readFile(bilder("katze.svg")), katze);
}

// A file copied in this visit that no question names goes when the editor closes or its record is
// deleted; a file that was in bilder/ before stays, named or not.
TEST_F(EditorPictures, ACopyNoQuestionNamesIsRemovedAndAFileThatWasThereStays) {
    QTemporaryDir elsewhere;
    // Writes a small green PNG outside bilder/ and returns its path; at 20 x 20 it is far below
    // the size at which pictures are reduced.
    const auto chosen = [&](const char* name) {
        const QString path = QDir(elsewhere.path()).filePath(QString::fromUtf8(name));
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(path, "PNG");
        return path;
    };
    const QString erst = chosen("erst.png"), dann = chosen("dann.png"), neu = chosen("neu.png");
    testsupport::writeFile(bilder("alt.png"), testsupport::readFile(erst)); // there before, named by none
    const QString alt = chosen("alt.png");
    open();
    editor->optrecht->click();
    const auto choose = [&](const QString& path) {
        // The path is captured by value because the function stays in the preview after choose()
        // has returned.
        preview->chooseFile = [path](QWidget*) { return path; };
        preview->cmdbild->click();
    };
    // A new record with its own picture, then deleted.
    editor->cmdneu->click();
    // All three fields are filled, so leaving the record brings up no question about empty ones.
    testsupport::typeInto(editor->txtfrage, "Wie schreibt man das?");
    testsupport::typeInto(editor->txtfalsch, "Tiger");
    testsupport::typeInto(editor->txtrichtig, "Tieger");
    choose(neu);
    editor->cmdvor->click();
    // Makes sure that the copy was there, or its absence after the deletion would prove nothing.
    ASSERT_TRUE(QFile::exists(bilder("neu.png")));
    boxes.setNextAnswer(MessageAnswer::Ok);
    editor->cmdloeschen->click();
    EXPECT_FALSE(QFile::exists(bilder("neu.png"))) << "its record was deleted";
    // One record, two pictures in turn: the first is named by no question any more.
    editor->optrecht->click();
    // Both are chosen before the record is left, so the second name takes the place of the first
    // in the box, and the database gets "dann".
    choose(erst);
    choose(dann);
    editor->cmdvor->click();
    // Replaced: still the file that was there before.
    boxes.setNextAnswer(MessageAnswer::Replace);
    choose(alt);
    // setText() clears the modified flag of a line edit, so it is set by hand to make the new text
    // count as typed. With "foto" back in the box, no question names alt.png any more.
    editor->txtnummer->setText("foto");
    editor->txtnummer->setModified(true);
    EXPECT_TRUE(QFile::exists(bilder("erst.png"))) << "until the editor closes";
    // Closing is the moment when unnamed copies are removed, so the checks on either side of it
    // belong to the time before and after.
    EXPECT_TRUE(editor->close());
    EXPECT_FALSE(QFile::exists(bilder("erst.png")));
    EXPECT_TRUE(QFile::exists(bilder("dann.png"))) << "the first question names it";
    EXPECT_TRUE(QFile::exists(bilder("alt.png")));
    EXPECT_TRUE(QFile::exists(bilder("kaputt.svg"))) << "never copied in this visit";
    EXPECT_EQ(editortest::readTable(db, "rechtschreibung")[0].columns[4], QStringLiteral("dann"));
}

TEST_F(EditorPictures, AnEmptySpellingTableSaysSoUnderThePreview) {
    // The rows go before open(), so the editor never sees a spelling record.
    editortest::execSql(db, "DELETE FROM rechtschreibung");
    open();
    // The editor opens on the grammar table, and there the line explains the missing preview
    // differently than for an empty spelling table.
    EXPECT_EQ(line(), "Bilder gibt es nur in der Rechtschreibungstabelle.");
    editor->optrecht->click();
    EXPECT_TRUE(line().startsWith("Die Rechtschreibungstabelle ist leer")) << line().toStdString();
    EXPECT_FALSE(preview->cmdbild->isEnabled());
}

// Every line under the preview is readable whole: it wraps within its room, above nothing, and the
// tooltip holds the whole text.
TEST_F(EditorPictures, TheLineUnderThePreviewWrapsBelowTheButtonAndHasTheWholeTextAsTooltip) {
    open();
    editor->optrecht->click();
    editor->cmdvor->click(); // foto: the longest hint
    const QString text = line();
    ASSERT_TRUE(text.contains("Größer als das Bildfeld"));
    const QLabel* label = preview->lblvorschau;
    EXPECT_EQ(label->toolTip(), text);
    EXPECT_FALSE(label->geometry().intersects(preview->cmdbild->geometry()));
    EXPECT_FALSE(label->geometry().intersects(preview->imgvorschau->geometry()));
    EXPECT_LE(label->geometry().bottom(), editor->height());
    // Measures the room the text takes when wrapped to the label's width with the label's own
    // font. If it were higher than the label, the last lines would be cut off.
    const QRect needed = label->fontMetrics().boundingRect(
        label->contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    EXPECT_LE(needed.height(), label->contentsRect().height());
    EXPECT_LE(needed.width(), label->contentsRect().width());
}

} // namespace

namespace {

// The first time in the teacher's pictures folder, then where a picture was last chosen; the filter
// names each ending once and the dialog previews the selected file.
TEST_F(EditorPictures, TheFileDialogStartsInThePicturesFolderThenWhereAPictureWasLastChosen) {
    QTemporaryDir home;
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath("config") && root.mkpath("Bilder") && root.mkpath("anders"));
    // On Linux, Qt takes the pictures folder from this file in the configuration folder, so the
    // test can point it to a folder of its own.
    testsupport::writeFile(root.filePath("config/user-dirs.dirs"),
                           ("XDG_PICTURES_DIR=\"" + root.filePath("Bilder") + "\"\n").toUtf8());
    // The environment belongs to the whole process; the old value is put back below for the tests
    // that run after this one.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(kPicture);
    ASSERT_TRUE(photo.save(root.filePath("anders/Pferd.PNG"), "PNG"));
    open();
    editor->optrecht->click();
    // The fixture leaves the real dialog in place.
    QStringList startedIn;
    QStringList filters;
    bool previewed = false;
    bool listed = false;
    // The click on cmdbild does not return while the dialog is open. The timer is therefore
    // started first and fires inside the dialog's own event loop, where it plays the teacher: an
    // empty pick cancels, any other is selected and accepted.
    const auto answer = [&](const QString& pick) {
        QTimer::singleShot(0, [&, pick] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Noted before setDirectory() below moves the dialog elsewhere.
            startedIn << dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            if (pick.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QFileInfo(pick).path());
            // As a click does: the one file there, whose upper-case ending the filter lets through.
            auto* list = dialog->findChild<QListView*>("listView");
            // Without the list there is nothing to select, and the dialog must still be closed, or
            // the click would never return.
            if (!list) {
                ADD_FAILURE() << "no list in the dialog";
                dialog->reject();
                return;
            }
            // The dialog reads folders in the background, so the one row may come late. That it
            // appears at all shows that the filter accepts ".PNG".
            listed =
                QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 1; }, 30000);
            dialog->selectFile(pick);
            list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
            auto* shown = dialog->findChild<QLabel*>("dialogvorschau");
            // The dialog's preview is filled later than the selection, so the test waits until the
            // label has a pixmap.
            previewed = shown && QTest::qWaitFor([shown] { return !shown->pixmap().isNull(); }, 30000);
            // accept() is protected in QFileDialog but public in QDialog. Called through the base
            // it still runs the file dialog's own version, as it is virtual.
            static_cast<QDialog*>(dialog)->accept();
        });
        preview->cmdbild->click();
    };
    answer(root.filePath("anders/Pferd.PNG"));
    // Opens the dialog a second time just to see where it starts, then cancels, so the picture
    // chosen before stays.
    answer(QString());
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(startedIn, QStringList({root.filePath("Bilder"), root.filePath("anders")}));
    EXPECT_EQ(filters, QStringList{"Bilder (*.wmf *.svg *.png *.jpg *.jpeg)"});
    EXPECT_TRUE(listed);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(editor->txtnummer->text(), "pferd");
    EXPECT_TRUE(QFile::exists(bilder("pferd.png")));
}

} // namespace
