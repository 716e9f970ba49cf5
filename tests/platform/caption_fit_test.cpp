// SPDX-License-Identifier: EUPL-1.2
#include "platform/CaptionFit.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/Twips.h"

#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <memory>

using namespace wortava;

namespace {

// The quiz's answer button, in the dialog face the program installs.
class AnswerCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        installFontSubstitutes();
        window = std::make_unique<QWidget>();
        window->resize(600, 300);
        button = makeButton(window.get(), QStringLiteral("cmdantwort(0)"), QString(),
                            twipsRect(960, 2520, 2055, 495));
    }
    QRect area() const {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // The rows and columns of the button that the caption's dark glyphs cover.
    QRect ink() const {
        const QImage image = button->grab().toImage();
        QRect covered;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    covered |= QRect(x, y, 1, 1);
        return covered;
    }
    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
};

TEST_F(AnswerCaptions, ACaptionThatDoesNotFitIsDrawnSmallerOrBrokenNeverWithACutGlyph) {
    struct Case {
        const char* caption;
        bool smaller; // drawn below the button's size
        bool broken;  // broken inside a word, at the floor size
        bool whole;   // all of it shows
    };
    const Case cases[] = {
        {"Hund", false, false, true},
        {"Die Katze schläft gern", false, false, true},
        {"Der Hund bellt den Briefträger jeden Morgen laut an", true, false, true},
        {"Donaudampfschifffahrtsgesellschaftskapitän", true, true, true},
        {"Donaudampfschifffahrtsgesellschaftskapitän und Donaudampfschifffahrtsgesellschaftskapitänin", true,
         true, false},
    };
    const QRect box = area();
    for (const Case& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(c.caption);
        const CaptionLayout layout = layoutCaption(caption, button->font(), box.size(), Qt::TextHideMnemonic);
        EXPECT_EQ(layout.font.pointSizeF() < button->font().pointSizeF(), c.smaller);
        EXPECT_EQ(!layout.lines.isEmpty(), c.broken);
        EXPECT_EQ(layout.fits, c.whole);
        EXPECT_EQ(captionFitsAtFloor(caption, button->font(), box.size()), c.whole);
        if (c.broken && c.whole) {
            EXPECT_EQ(layout.lines.join(QString()), caption);
        }
        button->setText(caption);
        const QRect drawn = ink();
        ASSERT_FALSE(drawn.isEmpty());
        // A glyph cut by the caption's area would reach its edge.
        EXPECT_TRUE(box.adjusted(1, 1, -1, -1).contains(drawn))
            << "ink " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height()
            << " in " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
}

} // namespace
