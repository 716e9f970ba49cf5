// SPDX-License-Identifier: EUPL-1.2
#include "Pictures.h"

#include "Shapes.h"

#include <cmath>
#include <numbers>

namespace demoassets {

namespace {

const QColor kInk(0x33, 0x2E, 0x2A);
const QColor kCard(0xF2, 0xF7, 0xFF);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kBlack(0x20, 0x20, 0x20);
const QColor kGrass(0x7C, 0xC5, 0x5A);
const QColor kPink(0xF4, 0x8F, 0xB1);
constexpr double kLine = 2.5;

void fill(WmfWriter& w, const QColor& c, double line = kLine) {
    w.setPen(kInk, line);
    w.setBrush(c);
}
void flat(WmfWriter& w, const QColor& c) {
    w.setNoPen();
    w.setBrush(c);
}
void stroke(WmfWriter& w, const QColor& c, double line = kLine) {
    w.setPen(c, line);
    w.setNoBrush();
}

void card(WmfWriter& w, const QColor& c = kCard) {
    w.setPen(QColor(0xC8, 0xD6, 0xEA), 2);
    w.setBrush(c);
    w.roundRect(QRectF(2, 2, 176, 176), 28, 28);
}

void grass(WmfWriter& w, double y = 158) {
    flat(w, kGrass);
    w.roundRect(QRectF(14, y, 152, 14), 12, 12);
}

void eye(WmfWriter& w, QPointF c, double r) {
    fill(w, kWhite, 1.5);
    w.ellipse(c, r, r);
    flat(w, kBlack);
    w.ellipse(c + QPointF(r * 0.15, r * 0.1), r * 0.55, r * 0.55);
    flat(w, kWhite);
    w.ellipse(c + QPointF(r * 0.35, -r * 0.2), r * 0.18, r * 0.18);
}

void smile(WmfWriter& w, QPointF c, double rx, double ry) {
    stroke(w, kInk, 2.5);
    w.polyline(arcPoints(c, rx, ry, 200, 340, 12));
}

// A ring: the hole shows the card again.
void ring(WmfWriter& w, QPointF c, double outer, double inner, const QColor& color, const QColor& hole) {
    fill(w, color);
    w.ellipse(c, outer, outer);
    fill(w, hole);
    w.ellipse(c, inner, inner);
}

void hund(WmfWriter& w) {
    card(w);
    const QColor fur(0xD8, 0xA4, 0x68), dark(0x8B, 0x5A, 0x2B), cream(0xF7, 0xE8, 0xCC);
    fill(w, fur);
    w.ellipse(QRectF(52, 122, 76, 52));
    fill(w, QColor(0xE0, 0x3C, 0x3C));
    w.roundRect(QRectF(58, 124, 64, 12), 8, 8);
    fill(w, QColor(0xF5, 0xC8, 0x2B), 1.5);
    w.ellipse(QPointF(90, 138), 6, 6);
    fill(w, dark);
    w.polygon(ellipsePoints(QPointF(46, 78), 16, 38, 18));
    w.polygon(ellipsePoints(QPointF(134, 78), 16, 38, -18));
    fill(w, fur);
    w.ellipse(QPointF(90, 80), 44, 46);
    fill(w, dark, 0);
    w.setNoPen();
    w.ellipse(QPointF(108, 66), 14, 13);
    fill(w, cream);
    w.ellipse(QPointF(90, 104), 26, 19);
    eye(w, QPointF(72, 68), 8);
    eye(w, QPointF(108, 68), 8);
    fill(w, kPink, 2);
    w.polygon(join(Points{{84, 112}, {96, 112}}, arcPoints(QPointF(90, 118), 6, 9, 0, -180, 10)));
    stroke(w, kInk);
    w.polyline(join(arcPoints(QPointF(82, 106), 8, 6, 0, -180, 8), {}));
    w.polyline(arcPoints(QPointF(98, 106), 8, 6, 0, -180, 8));
    w.line(QPointF(90, 98), QPointF(90, 106));
    fill(w, kBlack, 1.5);
    w.ellipse(QPointF(90, 94), 9, 6.5);
}

void katze(WmfWriter& w) {
    card(w);
    const QColor fur(0xF4, 0xA3, 0x40), stripe(0xC8, 0x6E, 0x1E);
    stroke(w, kInk, 12);
    w.polyline(cubic({118, 160}, {165, 160}, {170, 120}, {150, 100}));
    stroke(w, fur, 8);
    w.polyline(cubic({118, 160}, {165, 160}, {170, 120}, {150, 100}));
    fill(w, fur);
    w.ellipse(QRectF(52, 118, 76, 58));
    fill(w, fur);
    w.polygon({{44, 72}, {52, 18}, {88, 46}});
    w.polygon({{136, 72}, {128, 18}, {92, 46}});
    flat(w, kPink);
    w.polygon({{52, 60}, {56, 30}, {76, 48}});
    w.polygon({{128, 60}, {124, 30}, {104, 48}});
    fill(w, fur);
    w.ellipse(QPointF(90, 80), 48, 42);
    flat(w, stripe);
    w.polygon({{82, 40}, {90, 38}, {86, 58}});
    w.polygon({{94, 39}, {101, 41}, {93, 56}});
    w.polygon({{43, 82}, {60, 84}, {44, 90}});
    w.polygon({{137, 82}, {120, 84}, {136, 90}});
    fill(w, QColor(0x8F, 0xD1, 0x4F), 1.5);
    w.ellipse(QPointF(72, 74), 9, 10);
    w.ellipse(QPointF(108, 74), 9, 10);
    flat(w, kBlack);
    w.ellipse(QPointF(72, 74), 2.8, 8);
    w.ellipse(QPointF(108, 74), 2.8, 8);
    fill(w, kPink, 1.5);
    w.polygon({{84, 92}, {96, 92}, {90, 99}});
    stroke(w, kInk, 2);
    w.polyline(arcPoints(QPointF(84, 101), 6, 5, 0, -180, 8));
    w.polyline(arcPoints(QPointF(96, 101), 6, 5, 0, -180, 8));
    stroke(w, kInk, 1.5);
    for (int i = -1; i <= 1; ++i) {
        w.line(QPointF(64, 96 + 4 * i), QPointF(28, 92 + 10 * i));
        w.line(QPointF(116, 96 + 4 * i), QPointF(152, 92 + 10 * i));
    }
}

void maus(WmfWriter& w) {
    card(w);
    const QColor fur(0xA8, 0xA8, 0xB4);
    grass(w, 156);
    stroke(w, kPink, 3.5);
    w.polyline(cubic({140, 128}, {175, 130}, {165, 80}, {150, 92}));
    fill(w, kPink, 1.5);
    w.ellipse(QPointF(82, 150), 10, 6);
    w.ellipse(QPointF(120, 150), 10, 6);
    fill(w, fur);
    w.polygon(join(join(arcPoints(QPointF(100, 118), 46, 34, -90, 90, 24),
                        cubic({100, 84}, {70, 84}, {40, 95}, {18, 118})),
                   cubic({18, 118}, {40, 140}, {70, 152}, {100, 152})));
    fill(w, fur);
    w.ellipse(QPointF(66, 78), 20, 20);
    flat(w, kPink);
    w.ellipse(QPointF(66, 78), 12, 12);
    flat(w, kBlack);
    w.ellipse(QPointF(46, 106), 4.5, 4.5);
    fill(w, kPink, 1.5);
    w.ellipse(QPointF(19, 118), 5, 5);
    stroke(w, kInk, 1.2);
    w.line(QPointF(26, 116), QPointF(8, 104));
    w.line(QPointF(26, 120), QPointF(6, 122));
    w.line(QPointF(30, 122), QPointF(14, 136));
}

void fisch(WmfWriter& w) {
    card(w, QColor(0xE3, 0xF3, 0xFF));
    const QColor body(0xFF, 0x8C, 0x2E), fin(0xF2, 0x5C, 0x2A);
    fill(w, fin);
    w.polygon({{128, 92}, {170, 58}, {162, 92}, {170, 128}});
    w.polygon(join(Points{{60, 64}}, cubic({60, 64}, {75, 30}, {105, 34}, {112, 66})));
    fill(w, body);
    w.ellipse(QPointF(82, 92), 56, 36);
    stroke(w, QColor(0xFF, 0xD0, 0x60), 5);
    w.polyline(arcPoints(QPointF(135, 92), 40, 30, 150, 210, 10));
    w.polyline(arcPoints(QPointF(150, 92), 40, 34, 150, 210, 10));
    fill(w, fin);
    w.polygon(ellipsePoints(QPointF(86, 104), 14, 7, -25));
    eye(w, QPointF(52, 84), 10);
    stroke(w, kInk, 2);
    w.polyline(arcPoints(QPointF(34, 100), 6, 5, 110, 250, 8));
    stroke(w, QColor(0x6F, 0xB8, 0xE8), 2);
    w.ellipse(QPointF(28, 52), 6, 6);
    w.ellipse(QPointF(20, 32), 4, 4);
    w.ellipse(QPointF(34, 20), 3, 3);
    flat(w, QColor(0x9B, 0xD4, 0xF5));
    w.polygon(join(join(Points{{14, 170}, {14, 152}}, cubic({14, 152}, {50, 142}, {70, 162}, {100, 152})),
                   join(cubic({100, 152}, {130, 142}, {150, 160}, {166, 150}), Points{{166, 170}})));
}

void vogel(WmfWriter& w) {
    card(w);
    const QColor blue(0x4A, 0x90, 0xD9), dark(0x2F, 0x6B, 0xB0), belly(0xFF, 0xE0, 0x8A);
    fill(w, QColor(0x9A, 0x6A, 0x3A));
    w.roundRect(QRectF(20, 146, 150, 12), 10, 10);
    stroke(w, QColor(0xF0, 0x9A, 0x20), 3);
    w.polyline({{82, 134}, {80, 150}, {74, 154}});
    w.polyline({{80, 150}, {86, 154}});
    w.polyline({{102, 134}, {100, 150}, {94, 154}});
    w.polyline({{100, 150}, {106, 154}});
    fill(w, dark);
    w.polygon({{126, 104}, {168, 86}, {162, 112}, {132, 122}});
    fill(w, blue);
    w.ellipse(QPointF(92, 104), 46, 36);
    fill(w, belly);
    w.polygon(ellipsePoints(QPointF(82, 116), 26, 18, 10));
    fill(w, blue);
    w.ellipse(QPointF(62, 66), 26, 25);
    fill(w, dark);
    w.polygon(ellipsePoints(QPointF(112, 98), 28, 14, 20));
    fill(w, QColor(0xF5, 0xA6, 0x23), 2);
    w.polygon({{40, 60}, {18, 70}, {40, 76}});
    eye(w, QPointF(58, 60), 7.5);
    flat(w, QColor(0xF7, 0x9A, 0xB0));
    w.ellipse(QPointF(50, 76), 5, 3.5);
}

void schnecke(WmfWriter& w) {
    card(w);
    const QColor body(0xC9, 0xE2, 0x6A), shell(0xE0, 0x8E, 0x3C);
    grass(w, 150);
    fill(w, body);
    w.polygon(join(join(Points{{30, 146}}, cubic({30, 146}, {20, 118}, {26, 88}, {40, 84})),
                   join(cubic({40, 84}, {56, 84}, {58, 120}, {66, 126}), Points{{160, 132}, {166, 146}})));
    stroke(w, kInk, 2);
    w.polyline(cubic({36, 86}, {32, 70}, {24, 60}, {18, 52}));
    w.polyline(cubic({46, 86}, {48, 70}, {54, 60}, {58, 50}));
    fill(w, kBlack, 1.5);
    w.ellipse(QPointF(18, 50), 4.5, 4.5);
    w.ellipse(QPointF(58, 48), 4.5, 4.5);
    eye(w, QPointF(40, 100), 5);
    smile(w, QPointF(38, 112), 8, 6);
    fill(w, shell);
    w.ellipse(QPointF(108, 96), 44, 42);
    stroke(w, QColor(0x8A, 0x4A, 0x1A), 4);
    Points spiral;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0 * 3.2 * std::numbers::pi;
        const double r = 4 + 11 * t / std::numbers::pi;
        spiral.emplace_back(108 + r * std::cos(t), 96 + r * std::sin(t));
    }
    w.polyline(spiral);
}

void schmetterling(WmfWriter& w) {
    card(w);
    const QColor upper(0x9B, 0x59, 0xD0), lower(0xFF, 0x9F, 0x43), spot(0xFF, 0xE1, 0x5A);
    fill(w, lower);
    w.polygon(ellipsePoints(QPointF(60, 122), 28, 24, 30));
    w.polygon(ellipsePoints(QPointF(120, 122), 28, 24, -30));
    fill(w, upper);
    w.polygon(ellipsePoints(QPointF(54, 72), 42, 32, -35));
    w.polygon(ellipsePoints(QPointF(126, 72), 42, 32, 35));
    fill(w, spot, 1.5);
    w.ellipse(QPointF(48, 66), 12, 12);
    w.ellipse(QPointF(132, 66), 12, 12);
    w.ellipse(QPointF(58, 126), 8, 8);
    w.ellipse(QPointF(122, 126), 8, 8);
    flat(w, kWhite);
    w.ellipse(QPointF(30, 86), 5, 5);
    w.ellipse(QPointF(150, 86), 5, 5);
    stroke(w, kInk, 2);
    w.polyline(cubic({86, 50}, {82, 34}, {72, 24}, {62, 22}));
    w.polyline(cubic({94, 50}, {98, 34}, {108, 24}, {118, 22}));
    fill(w, kBlack, 1);
    w.ellipse(QPointF(62, 22), 4, 4);
    w.ellipse(QPointF(118, 22), 4, 4);
    fill(w, QColor(0x4A, 0x3A, 0x5A));
    w.ellipse(QPointF(90, 100), 8, 42);
    w.ellipse(QPointF(90, 54), 10, 10);
}

void schildkroete(WmfWriter& w) {
    card(w);
    const QColor skin(0xA8, 0xD8, 0x70), shell(0x3E, 0x9B, 0x4F), plate(0x5F, 0xB8, 0x5F);
    grass(w, 150);
    fill(w, skin);
    w.ellipse(QPointF(50, 136), 14, 12);
    w.ellipse(QPointF(120, 136), 14, 12);
    w.polygon({{26, 118}, {10, 128}, {30, 128}});
    w.ellipse(QPointF(150, 100), 20, 17);
    eye(w, QPointF(156, 94), 5);
    smile(w, QPointF(156, 102), 7, 5);
    fill(w, shell);
    w.pie(QRectF(20, 50, 124, 140), 0, 180);
    fill(w, QColor(0x2D, 0x7A, 0x3B));
    w.roundRect(QRectF(18, 114, 128, 12), 10, 10);
    fill(w, plate, 2);
    w.polygon({{70, 70}, {94, 70}, {104, 90}, {94, 110}, {70, 110}, {60, 90}});
    w.polygon({{36, 96}, {52, 86}, {56, 110}, {34, 112}});
    w.polygon({{128, 96}, {112, 86}, {108, 110}, {130, 112}});
    w.polygon({{64, 64}, {56, 80}, {44, 78}, {54, 62}});
    w.polygon({{100, 64}, {108, 80}, {120, 78}, {110, 62}});
}

void haus(WmfWriter& w) {
    card(w);
    grass(w, 156);
    fill(w, QColor(0xB0, 0x4A, 0x3A));
    w.rectangle(QRectF(112, 34, 16, 40));
    stroke(w, QColor(0xB0, 0xB0, 0xB8), 3);
    w.ellipse(QPointF(122, 24), 6, 5);
    w.ellipse(QPointF(132, 14), 8, 6);
    fill(w, QColor(0xFF, 0xDB, 0x6E));
    w.rectangle(QRectF(38, 82, 104, 76));
    fill(w, QColor(0xE0, 0x4A, 0x3A));
    w.polygon({{26, 88}, {90, 28}, {154, 88}});
    fill(w, QColor(0x9A, 0x5B, 0x2E));
    w.roundRect(QRectF(76, 112, 28, 46), 10, 10);
    fill(w, QColor(0xF5, 0xC8, 0x2B), 1);
    w.ellipse(QPointF(98, 136), 2.5, 2.5);
    fill(w, QColor(0xA8, 0xDC, 0xF7));
    w.rectangle(QRectF(48, 96, 22, 22));
    w.rectangle(QRectF(110, 96, 22, 22));
    stroke(w, kInk, 2);
    w.line(QPointF(59, 96), QPointF(59, 118));
    w.line(QPointF(48, 107), QPointF(70, 107));
    w.line(QPointF(121, 96), QPointF(121, 118));
    w.line(QPointF(110, 107), QPointF(132, 107));
    fill(w, QColor(0xA8, 0xDC, 0xF7));
    w.ellipse(QPointF(90, 66), 9, 9);
}

void baum(WmfWriter& w) {
    card(w);
    grass(w, 156);
    fill(w, QColor(0x9A, 0x5B, 0x2E));
    w.polygon({{80, 162}, {84, 96}, {96, 96}, {100, 162}});
    const QColor leaf(0x4C, 0xAF, 0x50);
    const Points blobs{{90, 52}, {56, 74}, {124, 74}, {66, 104}, {114, 104}, {90, 86}};
    const double radii[] = {34, 28, 28, 26, 26, 30};
    fill(w, leaf, 5);
    for (std::size_t i = 0; i < blobs.size(); ++i)
        w.ellipse(blobs[i], radii[i], radii[i]);
    flat(w, leaf);
    for (std::size_t i = 0; i < blobs.size(); ++i)
        w.ellipse(blobs[i], radii[i] - 2.4, radii[i] - 2.4);
    flat(w, QColor(0x6C, 0xC9, 0x6C));
    w.ellipse(QPointF(78, 46), 12, 9);
    w.ellipse(QPointF(50, 70), 8, 6);
}

void blume(WmfWriter& w) {
    card(w);
    grass(w, 158);
    stroke(w, QColor(0x3E, 0x8E, 0x41), 6);
    w.line(QPointF(90, 90), QPointF(90, 160));
    fill(w, kGrass);
    w.polygon(ellipsePoints(QPointF(110, 132), 20, 8, -30));
    w.polygon(ellipsePoints(QPointF(70, 140), 20, 8, 30));
    fill(w, QColor(0xF0, 0x6A, 0x9A));
    for (int i = 0; i < 6; ++i) {
        const double a = i * std::numbers::pi / 3;
        w.polygon(ellipsePoints(QPointF(90 + 27 * std::cos(a), 66 + 27 * std::sin(a)), 20, 14, i * 60.0));
    }
    fill(w, QColor(0xFF, 0xD1, 0x3B));
    w.ellipse(QPointF(90, 66), 18, 18);
    eye(w, QPointF(83, 62), 4);
    eye(w, QPointF(97, 62), 4);
    smile(w, QPointF(90, 69), 7, 5);
}

void sonne(WmfWriter& w) {
    card(w);
    fill(w, QColor(0xFF, 0xA0, 0x1C));
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6, d = std::numbers::pi / 18;
        w.polygon({{90 + 46 * std::cos(a - d), 90 + 46 * std::sin(a - d)},
                   {90 + 80 * std::cos(a), 90 + 80 * std::sin(a)},
                   {90 + 46 * std::cos(a + d), 90 + 46 * std::sin(a + d)}});
    }
    fill(w, QColor(0xFF, 0xD8, 0x2A));
    w.ellipse(QPointF(90, 90), 50, 50);
    eye(w, QPointF(74, 80), 8);
    eye(w, QPointF(106, 80), 8);
    flat(w, QColor(0xFF, 0x9E, 0x80));
    w.ellipse(QPointF(64, 100), 7, 5);
    w.ellipse(QPointF(116, 100), 7, 5);
    smile(w, QPointF(90, 98), 18, 14);
}

void mond(WmfWriter& w) {
    card(w, QColor(0x1F, 0x2F, 0x66));
    fill(w, QColor(0xFF, 0xE6, 0x6B));
    const Points outer = arcPoints(QPointF(92, 90), 66, 66, 55, 305, 40);
    w.polygon(join(outer, cubic(outer.back(), {60, 120}, {60, 60}, outer.front())));
    flat(w, QColor(0xF0, 0xCC, 0x4A));
    w.ellipse(QPointF(40, 70), 7, 7);
    w.ellipse(QPointF(44, 118), 9, 9);
    w.ellipse(QPointF(34, 96), 5, 5);
}

void stern(WmfWriter& w) {
    card(w, QColor(0x26, 0x3A, 0x78));
    fill(w, QColor(0xFF, 0xD2, 0x2E), 3);
    w.polygon(starPoints(QPointF(90, 96), 78, 32, 5));
    eye(w, QPointF(78, 90), 6);
    eye(w, QPointF(102, 90), 6);
    smile(w, QPointF(90, 102), 10, 8);
    flat(w, kWhite);
    w.ellipse(QPointF(30, 30), 3, 3);
    w.ellipse(QPointF(156, 36), 2.5, 2.5);
    w.ellipse(QPointF(150, 156), 3, 3);
    w.ellipse(QPointF(24, 150), 2, 2);
}

void wolke(WmfWriter& w) {
    card(w, QColor(0xBF, 0xE3, 0xFA));
    const Points blobs{{56, 104}, {84, 80}, {118, 84}, {136, 108}, {96, 112}, {40, 118}};
    const double radii[] = {26, 32, 28, 22, 30, 16};
    fill(w, kWhite, 5);
    for (std::size_t i = 0; i < blobs.size(); ++i)
        w.ellipse(blobs[i], radii[i], radii[i]);
    w.roundRect(QRectF(26, 108, 132, 26), 24, 24);
    flat(w, kWhite);
    for (std::size_t i = 0; i < blobs.size(); ++i)
        w.ellipse(blobs[i], radii[i] - 2.4, radii[i] - 2.4);
    w.roundRect(QRectF(28.4, 110.4, 127.2, 21.2), 22, 22);
    eye(w, QPointF(76, 102), 6);
    eye(w, QPointF(104, 102), 6);
    smile(w, QPointF(90, 112), 8, 6);
    fill(w, QColor(0x5A, 0xA8, 0xE6), 1.5);
    for (double x : {60.0, 96.0, 128.0})
        w.polygon(join(Points{{x, 140}}, arcPoints(QPointF(x, 154), 5, 6, 60, -240, 12)));
}

void apfel(WmfWriter& w) {
    card(w);
    const QColor red(0xE5, 0x39, 0x35);
    stroke(w, QColor(0x7A, 0x4A, 0x22), 5);
    w.polyline(cubic({90, 56}, {88, 44}, {92, 34}, {98, 26}));
    fill(w, kGrass);
    w.polygon(join(cubic({96, 40}, {106, 22}, {126, 22}, {136, 30}),
                   cubic({136, 30}, {124, 44}, {106, 46}, {96, 40})));
    fill(w, red, 5);
    w.ellipse(QPointF(70, 102), 44, 50);
    w.ellipse(QPointF(110, 102), 44, 50);
    flat(w, red);
    w.ellipse(QPointF(70, 102), 41.6, 47.6);
    w.ellipse(QPointF(110, 102), 41.6, 47.6);
    flat(w, QColor(0xFF, 0xB4, 0xA8));
    w.polygon(ellipsePoints(QPointF(56, 82), 8, 14, 25));
}

void banane(WmfWriter& w) {
    card(w);
    const QColor yellow(0xFF, 0xDD, 0x3C);
    fill(w, yellow);
    w.polygon(join(cubic({40, 40}, {20, 120}, {90, 160}, {160, 120}),
                   cubic({160, 120}, {110, 126}, {56, 110}, {52, 40})));
    stroke(w, QColor(0xE0, 0xB0, 0x20), 3);
    w.polyline(cubic({46, 56}, {40, 110}, {90, 140}, {150, 124}));
    fill(w, QColor(0x7A, 0x5A, 0x2A), 2);
    w.polygon({{38, 42}, {40, 24}, {52, 24}, {53, 42}});
    w.ellipse(QPointF(160, 120), 4, 4);
}

void erdbeere(WmfWriter& w) {
    card(w);
    fill(w, QColor(0xE8, 0x2E, 0x3E));
    w.polygon(join(cubic({90, 164}, {40, 140}, {20, 90}, {44, 62}),
                   join(cubic({44, 62}, {64, 44}, {116, 44}, {136, 62}),
                        cubic({136, 62}, {160, 90}, {140, 140}, {90, 164}))));
    flat(w, QColor(0xFF, 0xE0, 0x70));
    for (int row = 78; row < 150; row += 18)
        for (int column = 40; column < 140; column += 20) {
            const double y = row, x = column;
            const double dx = std::fmod(y, 36.0) < 1 ? 0 : 10;
            const QPointF p(x + dx, y);
            const double halfWidth = 48 * (1 - (y - 70) / 100.0);
            if (std::abs(p.x() - 90) < halfWidth)
                w.polygon(ellipsePoints(p, 2.2, 3.6, 0, 10));
        }
    fill(w, QColor(0x4C, 0xAF, 0x50), 2);
    w.polygon(starPoints(QPointF(90, 56), 34, 12, 6));
    stroke(w, QColor(0x3E, 0x8E, 0x41), 5);
    w.line(QPointF(90, 52), QPointF(94, 24));
}

void pilz(WmfWriter& w) {
    card(w);
    grass(w, 154);
    fill(w, QColor(0xF7, 0xEB, 0xD5));
    w.polygon(join(cubic({70, 80}, {66, 120}, {64, 140}, {62, 160}), Points{{118, 160}, {110, 80}}));
    fill(w, QColor(0xE5, 0x39, 0x35));
    w.pie(QRectF(22, 30, 136, 100), 0, 180);
    flat(w, kWhite);
    w.ellipse(QPointF(64, 58), 10, 8);
    w.ellipse(QPointF(100, 46), 12, 9);
    w.ellipse(QPointF(128, 66), 9, 7);
    w.ellipse(QPointF(84, 72), 7, 6);
    w.ellipse(QPointF(40, 74), 6, 5);
    eye(w, QPointF(80, 110), 5);
    eye(w, QPointF(100, 110), 5);
    smile(w, QPointF(90, 118), 7, 6);
}

void ball(WmfWriter& w) {
    card(w);
    const QPointF c(90, 92);
    const double r = 62;
    flat(w, QColor(0xC8, 0xD6, 0xEA));
    w.ellipse(QPointF(92, 160), 46, 8);
    const QColor bands[] = {QColor(0xE5, 0x39, 0x35), kWhite, QColor(0x1E, 0x88, 0xE5), kWhite,
                            QColor(0xFF, 0xD1, 0x3B)};
    for (int b = 0; b < 5; ++b) {
        const double l1 = (-90 + 36 * b) * std::numbers::pi / 180, l2 = l1 + 36 * std::numbers::pi / 180;
        Points band;
        for (int i = 0; i <= 24; ++i) {
            const double phi = (-90 + 7.5 * i) * std::numbers::pi / 180;
            band.emplace_back(c.x() + r * std::cos(phi) * std::sin(l1), c.y() - r * std::sin(phi));
        }
        for (int i = 24; i >= 0; --i) {
            const double phi = (-90 + 7.5 * i) * std::numbers::pi / 180;
            band.emplace_back(c.x() + r * std::cos(phi) * std::sin(l2), c.y() - r * std::sin(phi));
        }
        fill(w, bands[b], 1.5);
        w.polygon(band);
    }
    stroke(w, kInk, 3);
    w.ellipse(c, r, r);
    fill(w, kWhite, 1.5);
    w.ellipse(QPointF(90, 32), 8, 4);
    flat(w, QColor(255, 255, 255));
    w.polygon(ellipsePoints(QPointF(66, 62), 9, 5, -40));
}

void fahrrad(WmfWriter& w) {
    card(w);
    const QColor frame(0xE5, 0x39, 0x35);
    for (double x : {44.0, 136.0}) {
        stroke(w, kBlack, 7);
        w.ellipse(QPointF(x, 118), 32, 32);
        stroke(w, QColor(0x9E, 0x9E, 0x9E), 1.5);
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 8;
            w.line(QPointF(x + 28 * std::cos(a), 118 + 28 * std::sin(a)),
                   QPointF(x - 28 * std::cos(a), 118 - 28 * std::sin(a)));
        }
        fill(w, QColor(0x9E, 0x9E, 0x9E), 1.5);
        w.ellipse(QPointF(x, 118), 4, 4);
    }
    stroke(w, frame, 6);
    w.polyline({{44, 118}, {84, 118}, {124, 76}, {70, 76}, {44, 118}});
    w.polyline({{84, 118}, {66, 64}});
    w.polyline({{136, 118}, {120, 62}});
    stroke(w, kBlack, 5);
    w.polyline({{110, 58}, {122, 60}, {134, 54}});
    fill(w, kBlack, 1);
    w.polygon({{54, 60}, {80, 58}, {76, 66}, {56, 66}});
    fill(w, QColor(0x9E, 0x9E, 0x9E), 1.5);
    w.ellipse(QPointF(84, 118), 8, 8);
    stroke(w, kBlack, 4);
    w.line(QPointF(84, 118), QPointF(92, 132));
    fill(w, kBlack, 1);
    w.rectangle(QRectF(88, 130, 12, 5));
}

void auto_(WmfWriter& w) {
    card(w);
    const QColor body(0x1E, 0x88, 0xE5), glass(0xBF, 0xE8, 0xFF);
    fill(w, body);
    w.polygon(join(cubic({46, 90}, {58, 56}, {66, 52}, {84, 52}), Points{{112, 52}, {124, 56}, {144, 90}}));
    w.roundRect(QRectF(16, 86, 150, 46), 22, 22);
    fill(w, glass, 2);
    w.polygon({{58, 88}, {70, 62}, {94, 62}, {94, 88}});
    w.polygon({{102, 88}, {102, 62}, {118, 62}, {134, 88}});
    fill(w, QColor(0xFF, 0xE0, 0x66), 2);
    w.ellipse(QPointF(158, 102), 6, 8);
    fill(w, QColor(0xF0, 0x5A, 0x4A), 2);
    w.rectangle(QRectF(17, 96, 8, 12));
    stroke(w, QColor(0x15, 0x65, 0xC0), 2.5);
    w.line(QPointF(98, 92), QPointF(98, 128));
    w.line(QPointF(104, 100), QPointF(112, 100));
    for (double x : {52.0, 130.0}) {
        fill(w, kBlack);
        w.ellipse(QPointF(x, 134), 20, 20);
        fill(w, QColor(0xBD, 0xBD, 0xBD), 2);
        w.ellipse(QPointF(x, 134), 8, 8);
    }
}

void schiff(WmfWriter& w) {
    card(w, QColor(0xE3, 0xF3, 0xFF));
    stroke(w, QColor(0xB0, 0xB0, 0xB8), 3);
    w.ellipse(QPointF(118, 30), 7, 6);
    w.ellipse(QPointF(130, 18), 9, 7);
    fill(w, QColor(0xE5, 0x39, 0x35));
    w.rectangle(QRectF(102, 40, 20, 44));
    fill(w, kBlack, 2);
    w.rectangle(QRectF(102, 40, 20, 10));
    fill(w, kWhite);
    w.rectangle(QRectF(46, 62, 94, 36));
    fill(w, QColor(0xA8, 0xDC, 0xF7), 2);
    for (double x : {58.0, 82.0})
        w.rectangle(QRectF(x, 70, 16, 14));
    fill(w, QColor(0x1F, 0x3A, 0x7A));
    w.polygon({{16, 96}, {166, 96}, {144, 140}, {36, 140}});
    fill(w, kWhite, 2);
    for (double x : {54.0, 82.0, 110.0, 138.0})
        w.ellipse(QPointF(x, 114), 6, 6);
    flat(w, QColor(0x6F, 0xB8, 0xE8));
    Points water{{2 + 12, 176}};
    for (int i = 0; i <= 36; ++i) {
        const double x = 14 + 152.0 * i / 36;
        water.emplace_back(x, 140 + 5 * std::sin(i * std::numbers::pi / 4.5));
    }
    water.emplace_back(166, 176);
    w.polygon(water);
}

void lampe(WmfWriter& w) {
    card(w);
    flat(w, QColor(0xFF, 0xF3, 0xB0));
    w.polygon({{50, 104}, {130, 104}, {156, 150}, {24, 150}});
    fill(w, QColor(0x90, 0x90, 0x9A));
    w.ellipse(QPointF(90, 156), 40, 11);
    w.rectangle(QRectF(85, 100, 10, 54));
    fill(w, QColor(0xFF, 0xF0, 0x80), 2);
    w.ellipse(QPointF(90, 104), 12, 12);
    fill(w, QColor(0xFF, 0xA7, 0x26));
    w.polygon({{58, 32}, {122, 32}, {148, 100}, {32, 100}});
    stroke(w, QColor(0xE6, 0x7E, 0x10), 4);
    w.line(QPointF(46, 68), QPointF(134, 68));
    stroke(w, kInk, 1.5);
    w.line(QPointF(126, 100), QPointF(126, 126));
    fill(w, QColor(0xF5, 0xC8, 0x2B), 1.5);
    w.ellipse(QPointF(126, 129), 3.5, 3.5);
}

void kerze(WmfWriter& w) {
    card(w);
    fill(w, QColor(0xC0, 0xC0, 0xCA));
    w.ellipse(QPointF(90, 156), 50, 12);
    fill(w, QColor(0xE5, 0x39, 0x35));
    w.rectangle(QRectF(70, 74, 40, 82));
    flat(w, QColor(0xF2, 0x6B, 0x68));
    w.rectangle(QRectF(76, 80, 8, 70));
    fill(w, QColor(0xE5, 0x39, 0x35), 2);
    w.ellipse(QPointF(100, 84), 5, 10);
    stroke(w, kBlack, 3);
    w.line(QPointF(90, 74), QPointF(90, 62));
    flat(w, QColor(0xFF, 0xF3, 0xB0));
    w.ellipse(QPointF(90, 44), 30, 34);
    fill(w, QColor(0xFF, 0x98, 0x20), 2);
    w.polygon(
        join(cubic({90, 16}, {74, 40}, {72, 56}, {80, 64}), cubic({80, 64}, {88, 70}, {98, 66}, {100, 56})));
    w.polygon(join(Points{{100, 56}}, cubic({100, 56}, {104, 44}, {96, 32}, {90, 16})));
    flat(w, QColor(0xFF, 0xE0, 0x50));
    w.polygon(
        join(cubic({90, 34}, {80, 48}, {80, 58}, {90, 62}), cubic({90, 62}, {100, 58}, {98, 46}, {90, 34})));
}

void uhr(WmfWriter& w) {
    card(w);
    fill(w, QColor(0x1E, 0x88, 0xE5), 3);
    w.ellipse(QPointF(90, 90), 72, 72);
    fill(w, kWhite, 2);
    w.ellipse(QPointF(90, 90), 60, 60);
    stroke(w, kInk, 3);
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6, r1 = i % 3 == 0 ? 44 : 50;
        w.line(QPointF(90 + r1 * std::cos(a), 90 + r1 * std::sin(a)),
               QPointF(90 + 56 * std::cos(a), 90 + 56 * std::sin(a)));
    }
    stroke(w, kBlack, 7);
    w.line(QPointF(90, 90), QPointF(62, 72));
    stroke(w, kBlack, 4.5);
    w.line(QPointF(90, 90), QPointF(90, 42));
    fill(w, QColor(0xE5, 0x39, 0x35), 2);
    w.ellipse(QPointF(90, 90), 6, 6);
}

void brille(WmfWriter& w) {
    card(w);
    const QColor frame(0x6A, 0x3D, 0x9A), lens(0xD4, 0xEE, 0xFF);
    stroke(w, frame, 7);
    w.polyline({{26, 84}, {10, 72}, {10, 62}});
    w.polyline({{154, 84}, {170, 72}, {170, 62}});
    w.polyline(arcPoints(QPointF(90, 92), 14, 12, 20, 160, 12));
    w.setPen(frame, 7);
    w.setBrush(lens);
    w.ellipse(QPointF(56, 96), 32, 28);
    w.ellipse(QPointF(124, 96), 32, 28);
    stroke(w, kWhite, 3);
    w.polyline(arcPoints(QPointF(56, 96), 20, 16, 110, 160, 6));
    w.polyline(arcPoints(QPointF(124, 96), 20, 16, 110, 160, 6));
}

void schluessel(WmfWriter& w) {
    card(w);
    const QColor gold(0xF5, 0xB8, 0x2E);
    fill(w, gold);
    w.polygon({{76, 82},
               {164, 82},
               {164, 98},
               {156, 98},
               {156, 122},
               {140, 122},
               {140, 110},
               {128, 110},
               {128, 122},
               {114, 122},
               {114, 98},
               {76, 98}});
    ring(w, QPointF(50, 90), 34, 13, gold, kCard);
    stroke(w, QColor(0xC8, 0x8A, 0x10), 2.5);
    w.polyline(arcPoints(QPointF(50, 90), 24, 24, 200, 340, 12));
}

void regenschirm(WmfWriter& w) {
    card(w);
    fill(w, QColor(0x1E, 0x88, 0xE5), 1.5);
    for (double x : {30.0, 150.0, 70.0})
        w.polygon(join(Points{{x, 136}}, arcPoints(QPointF(x, 150), 5, 6, 60, -240, 12)));
    stroke(w, kInk, 5);
    w.line(QPointF(90, 26), QPointF(90, 16));
    w.polyline(join(Points{{90, 80}, {90, 146}}, arcPoints(QPointF(102, 146), 12, 12, 180, 360, 10)));
    const QRectF dome(20, 30, 140, 110);
    const QColor segs[] = {QColor(0xE5, 0x39, 0x35), QColor(0xFF, 0xD1, 0x3B)};
    for (int i = 0; i < 4; ++i) {
        fill(w, segs[i % 2]);
        w.pie(dome, 45.0 * i, 45.0 * (i + 1));
    }
    flat(w, kCard);
    for (int i = 0; i < 4; ++i)
        w.ellipse(QRectF(20 + 35 * i, 76, 35, 18));
    stroke(w, kInk, kLine);
    for (int i = 0; i < 4; ++i)
        w.polyline(arcPoints(QPointF(37.5 + 35 * i, 85), 17.5, 9, 180, 0, 12));
}

void tasse(WmfWriter& w) {
    card(w);
    const QColor cup(0x26, 0xA6, 0x9A);
    stroke(w, QColor(0xB0, 0xB0, 0xB8), 3);
    for (double x : {70.0, 90.0, 110.0})
        w.polyline(cubic({x, 66}, {x - 10, 52}, {x + 10, 42}, {x, 26}));
    fill(w, kWhite);
    w.ellipse(QPointF(88, 150), 64, 14);
    ring(w, QPointF(132, 106), 22, 11, cup, kCard);
    fill(w, cup);
    w.polygon(join(join(Points{{36, 72}, {140, 72}}, cubic({140, 72}, {140, 120}, {124, 146}, {88, 146})),
                   cubic({88, 146}, {52, 146}, {36, 120}, {36, 72})));
    fill(w, QColor(0x7A, 0x4A, 0x22), 2);
    w.ellipse(QPointF(88, 72), 52, 8);
    fill(w, kWhite, 1.5);
    const Points heart = [] {
        Points h;
        for (int i = 0; i < 40; ++i) {
            const double t = 2 * std::numbers::pi * i / 40;
            h.emplace_back(
                88 + 1.1 * 16 * std::pow(std::sin(t), 3),
                110 - 1.1 * (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)));
        }
        return h;
    }();
    w.polygon(heart);
}

void herz(WmfWriter& w) {
    card(w);
    Points h;
    for (int i = 0; i < 72; ++i) {
        const double t = 2 * std::numbers::pi * i / 72;
        h.emplace_back(
            90 + 4.6 * 16 * std::pow(std::sin(t), 3),
            82 - 4.6 * (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)));
    }
    fill(w, QColor(0xE5, 0x39, 0x35), 3);
    w.polygon(h);
    flat(w, QColor(0xFF, 0x8A, 0x80));
    w.polygon(ellipsePoints(QPointF(54, 58), 10, 18, 35));
}

void krone(WmfWriter& w) {
    card(w);
    const QColor gold(0xFF, 0xC8, 0x2E);
    fill(w, gold, 3);
    w.polygon({{26, 140}, {22, 60}, {60, 96}, {90, 40}, {120, 96}, {158, 60}, {154, 140}});
    fill(w, QColor(0xF0, 0xA8, 0x10));
    w.roundRect(QRectF(24, 124, 132, 22), 8, 8);
    for (const QPointF& p : Points{{22, 56}, {90, 36}, {158, 56}}) {
        fill(w, gold, 2);
        w.ellipse(p, 8, 8);
    }
    fill(w, QColor(0xE5, 0x39, 0x35), 2);
    w.ellipse(QPointF(90, 102), 10, 12);
    fill(w, QColor(0x1E, 0x88, 0xE5), 2);
    w.ellipse(QPointF(52, 135), 6, 6);
    w.ellipse(QPointF(128, 135), 6, 6);
    fill(w, QColor(0x43, 0xA0, 0x47), 2);
    w.ellipse(QPointF(90, 135), 6, 6);
}

void schneemann(WmfWriter& w) {
    card(w, QColor(0xCF, 0xE8, 0xFA));
    flat(w, kWhite);
    w.roundRect(QRectF(8, 150, 164, 26), 20, 20);
    stroke(w, QColor(0x7A, 0x4A, 0x22), 4);
    w.polyline({{64, 96}, {30, 76}, {22, 64}});
    w.polyline({{30, 76}, {18, 80}});
    w.polyline({{116, 96}, {150, 76}, {158, 64}});
    w.polyline({{150, 76}, {162, 80}});
    fill(w, kWhite);
    w.ellipse(QPointF(90, 136), 40, 32);
    w.ellipse(QPointF(90, 92), 28, 24);
    w.ellipse(QPointF(90, 54), 22, 20);
    fill(w, QColor(0xE5, 0x39, 0x35), 2);
    w.roundRect(QRectF(64, 70, 52, 11), 6, 6);
    w.polygon({{100, 76}, {114, 76}, {118, 100}, {106, 100}});
    fill(w, kBlack, 2);
    w.rectangle(QRectF(74, 14, 32, 26));
    w.rectangle(QRectF(64, 38, 52, 6));
    flat(w, kBlack);
    w.ellipse(QPointF(82, 52), 3.5, 3.5);
    w.ellipse(QPointF(98, 52), 3.5, 3.5);
    for (double y : {94.0, 110.0, 128.0, 146.0})
        w.ellipse(QPointF(90, y), 3.5, 3.5);
    fill(w, QColor(0xFF, 0x8C, 0x1A), 1.5);
    w.polygon({{88, 57}, {88, 64}, {108, 62}});
}

} // namespace

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = {
        {"hund", hund},
        {"katze", katze},
        {"maus", maus},
        {"fisch", fisch},
        {"vogel", vogel},
        {"schnecke", schnecke},
        {"schmetterling", schmetterling},
        {"schildkroete", schildkroete},
        {"haus", haus},
        {"baum", baum},
        {"blume", blume},
        {"sonne", sonne},
        {"mond", mond},
        {"stern", stern},
        {"wolke", wolke},
        {"apfel", apfel},
        {"banane", banane},
        {"erdbeere", erdbeere},
        {"pilz", pilz},
        {"ball", ball},
        {"fahrrad", fahrrad},
        {"auto", auto_},
        {"schiff", schiff},
        {"lampe", lampe},
        {"kerze", kerze},
        {"uhr", uhr},
        {"brille", brille},
        {"schluessel", schluessel},
        {"regenschirm", regenschirm},
        {"tasse", tasse},
        {"herz", herz},
        {"krone", krone},
        {"schneemann", schneemann},
    };
    return all;
}

} // namespace demoassets
