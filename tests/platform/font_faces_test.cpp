// SPDX-License-Identifier: EUPL-1.2
#include "platform/Fonts.h"
#include "platform/text/FontFaces.h"

#include <gtest/gtest.h>

using namespace wortava;

namespace {

TEST(FontFaces, WindowsFacesGetTheirStandIns) {
    const struct {
        const char* windows;
        const char* local;
    } cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"times new roman", "Liberation Serif"}, // pictures spell faces in any case
        {"ARIAL", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Verdana", "DejaVu Sans"},
        {"Courier New", "Liberation Mono"},
        {"Comic Sans MS", "Comic Sans MS"}, // no stand-in: the name goes to the font matcher
        {"", "Liberation Sans"},            // a picture's font without a face
    };
    for (const auto& c : cases)
        EXPECT_EQ(localFace(QString::fromUtf8(c.windows)), QString::fromUtf8(c.local)) << c.windows;
}

// The screens and the pictures draw a Windows face with the same stand-in. (The regular dialog
// face is left out: where the bitmap face is installed, the screens take that one.)
TEST(FontFaces, ScreensTakeTheSameStandInsAsPictures) {
    const struct {
        const char* face;
        bool bold;
    } cases[] = {{"Times New Roman", false}, {"Times New Roman", true}, {"Verdana", false},
                 {"Verdana", true},          {"MS Sans Serif", true},   {"Arial", false}};
    for (const auto& c : cases) {
        const QString face = QString::fromUtf8(c.face);
        EXPECT_EQ(windowsFont(face, 10, c.bold).family(), localFace(face)) << c.face << " bold " << c.bold;
    }
}

} // namespace
