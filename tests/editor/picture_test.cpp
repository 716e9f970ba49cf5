// SPDX-License-Identifier: EUPL-1.2
// The editor's picture preview and "Bild wählen …", through the shown editor as a teacher uses it.
#include "editor/EditorScreen.h"
#include "editor/PicturePreview.h"
#include "editor_fixture.h"

#include "ScriptedMessageBoxes.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"
#include "platform/wmf/PictureRequest.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace wortava;
using namespace std::chrono_literals;
using editortest::Row;

namespace {

const QColor kPicture(200, 30, 30);
const QColor kPlaceholder(30, 30, 200);

Row spelling(const char* answer, std::optional<QString> bild) {
    Row r;
    r.columns = {QStringLiteral("Wie schreibt man das?"), QStringLiteral("falsch"), QString::fromUtf8(answer),
                 QStringLiteral("leicht"), std::move(bild)};
    return r;
}

QByteArray svgOf(int w, int h, const QColor& color) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\"><rect width=\"%1\" "
               "height=\"%2\" fill=\"%3\"/></svg>")
        .arg(w)
        .arg(h)
        .arg(color.name())
        .toUtf8();
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 16;
}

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
        photo.copy(0, 0, 60, 60).save(bilder("vogel.jpg"), "JPEG", 100);
        QFile::copy(QStringLiteral(WORTAVA_SOURCE_DIR "/demo/bilder/hund.wmf"), bilder("hund.wmf"));
        testsupport::writeFile(bilder("kaputt.wmf"), "kein Bild");
        testsupport::writeFile(bilder("kaputt.svg"), svgOf(50, 40, kPicture)); // never taken instead
        db = editortest::makeDatabase(
            work.path(), {editortest::tagged(101, "G1")},
            {spelling("Katze", QStringLiteral("katze")), spelling("Foto", QStringLiteral("foto")),
             spelling("Vogel", QStringLiteral("vogel")), spelling("Hund", QStringLiteral("hund")),
             spelling("Maus", QStringLiteral("maus")), spelling("Igel", QStringLiteral("kaputt")),
             spelling("Fisch", std::nullopt)},
            {});
    }
    void TearDown() override {
        delete editor;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(PictureRequest::waitForWorkers(20s));
        context.pictureDeadline = PictureRequest::kDefaultDeadline;
    }
    QString bilder(const QString& name) const { return QDir(program.path()).filePath("bilder/" + name); }

    void open(EditorScreen::DatabaseResolver resolver = {}) {
        editor = resolver ? new EditorScreen(context, std::move(resolver)) : new EditorScreen(context);
        editor->load();
        editor->show();
        preview = editor->picture;
    }
    // Until the pictures asked for have come and the typing pause is over.
    void settle() {
        for (int i = 0; i < 400; ++i) {
            QTest::qWait(10);
            if (PictureRequest::pendingCount() == 0 && i > 15)
                break;
        }
        QCoreApplication::processEvents();
    }
    QColor at(QPoint p) {
        settle();
        return preview->imgvorschau->grab().toImage().pixelColor(p);
    }
    QString line() {
        settle();
        return preview->lblvorschau->text();
    }

    QTemporaryDir work, program;
    ScriptedMessageBoxes boxes;
    QString db;
    EditorScreen* editor = nullptr;
    PicturePreview* preview = nullptr;
    AppContext context;
};

TEST_F(EditorPictures, EachRecordShowsItsPictureAsTheQuizWouldOrThePlaceholderAndWhy) {
    open();
    EXPECT_FALSE(preview->cmdbild->isEnabled()) << "the grammar table has no pictures";
    EXPECT_FALSE(preview->imgvorschau->isEnabled());
    EXPECT_FALSE(preview->imgvorschau->hasPicture());
    editor->optrecht->click();
    struct Expected {
        const char* line; // the start of the line under the box
        QColor topLeft;   // invalid: not checked (the metafile's own colours)
    };
    const Expected expected[] = {
        {"bilder/katze.svg", kPicture},
        {"bilder/foto.png\nGrößer als das Bildfeld (800 × 600): Das Quiz zeigt nur die linke obere Ecke.",
         kPicture},
        {"bilder/vogel.jpg", kPicture},
        {"bilder/hund.wmf", QColor()},
        {"bilder/maus.wmf fehlt (auch .svg, .png, .jpg)", kPlaceholder},
        {"bilder/kaputt.wmf kann nicht gezeigt werden: ", kPlaceholder},
        {"Kein Bildname eingetragen", kPlaceholder},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.line);
        EXPECT_TRUE(preview->cmdbild->isEnabled());
        EXPECT_TRUE(line().startsWith(QString::fromUtf8(e.line))) << line().toStdString();
        ASSERT_TRUE(preview->imgvorschau->hasPicture());
        if (e.topLeft.isValid()) {
            EXPECT_TRUE(near(at({3, 3}), e.topLeft)) << at({3, 3}).name().toStdString();
        }
        editor->cmdvor->click();
    }
    // Sizes: the SVG (50 x 40) unscaled on the box colour; the photo's 193 x 233 corner shrunk to the box.
    editor->optrecht->click(); // back to the first record
    EXPECT_TRUE(near(at({45, 35}), kPicture));
    EXPECT_EQ(at({60, 60}), preview->imgvorschau->background());
    editor->cmdvor->click();
    settle();
    const QSize picture = preview->imgvorschau->picture().deviceIndependentSize().toSize();
    EXPECT_EQ(picture.height(), PicturePreview::kHeightPx);
    EXPECT_EQ(picture.width(), qRound(193.0 * PicturePreview::kHeightPx / 233));
    editor->optzeiten->click();
    EXPECT_FALSE(preview->cmdbild->isEnabled());
    EXPECT_FALSE(preview->imgvorschau->hasPicture());
}

TEST_F(EditorPictures, ThePreviewFollowsTheBildnameBoxAsItIsTyped) {
    open();
    editor->optrecht->click();
    editor->cmdvor->click(); // foto
    EXPECT_TRUE(line().startsWith(QStringLiteral("bilder/foto.png")));
    editor->txtnummer->selectAll();
    QTest::keyClicks(editor->txtnummer, QStringLiteral("vog"));
    EXPECT_EQ(line(), QStringLiteral("bilder/vog.wmf fehlt (auch .svg, .png, .jpg)"));
    EXPECT_TRUE(near(at({3, 3}), kPlaceholder));
    QTest::keyClicks(editor->txtnummer, QStringLiteral("el"));
    EXPECT_EQ(line(), QStringLiteral("bilder/vogel.jpg"));
    QTest::keyClicks(editor->txtnummer, QStringLiteral(".jpg"));
    EXPECT_EQ(line(), QStringLiteral("Bildname ohne Endung eintragen: „vogel“ statt „vogel.jpg“"));
}

TEST(PictureNames, AChosenFileIsCopiedUnderACleanName) {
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
    const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("Mein Kätzchen.PNG"));
    QImage green(20, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.save(chosen, "PNG");
    open();
    editor->optrecht->click();
    preview->chooseFile = [&](QWidget*) { return chosen; };

    preview->cmdbild->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), testsupport::readFile(chosen));
    EXPECT_EQ(editor->txtnummer->text(), QStringLiteral("mein_kaetzchen"));
    EXPECT_EQ(line(), QStringLiteral("bilder/mein_kaetzchen.png"));
    editor->cmdvor->click(); // stored with the record, as if typed
    EXPECT_EQ(editortest::readTable(db, "rechtschreibung")[0].columns[4], QStringLiteral("mein_kaetzchen"));

    // The same name again: asked first; No keeps the file there, Yes replaces it.
    const QByteArray before = testsupport::readFile(bilder("mein_kaetzchen.png"));
    green.fill(Qt::yellow);
    green.save(chosen, "PNG");
    boxes.setNextAnswer(MessageAnswer::No);
    preview->cmdbild->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("mein_kaetzchen.png")));
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), before);
    EXPECT_TRUE(line().startsWith(QStringLiteral("bilder/foto.png"))) << "nothing changed";
    boxes.setNextAnswer(MessageAnswer::Yes);
    preview->cmdbild->click();
    EXPECT_EQ(testsupport::readFile(bilder("mein_kaetzchen.png")), testsupport::readFile(chosen));

    // A metafile of that name would be shown first: the new picture gets a name of its own.
    const QString hund = QDir(elsewhere.path()).filePath(QStringLiteral("Hund.svg"));
    testsupport::writeFile(hund, svgOf(10, 10, Qt::green));
    preview->chooseFile = [&](QWidget*) { return hund; };
    preview->cmdbild->click();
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
    EXPECT_FALSE(editor->txtnummer->isModified());

    boxes.clear();
    preview->chooseFile = [](QWidget*) { return QString(); }; // the dialog cancelled
    preview->cmdbild->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(editor->txtnummer->text(), name);
}

TEST_F(EditorPictures, AReadOnlyDatabaseSaysWhyAndCopiesNothing) {
    open([this](const QString&) {
        store::ResolvedDatabase r{db, false, QStringLiteral("Die Fragendatenbank ist schreibgeschützt.")};
        return r;
    });
    editor->optrecht->click();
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
