// SPDX-License-Identifier: EUPL-1.2
#include "ModernPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace demoassets {

namespace {

// The same 180 px card as the metafiles, in SVG.
QByteArray svgDocument(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"180\" height=\"180\" viewBox=\"0 0 180 180\">\n"
           "  <rect x=\"2\" y=\"2\" width=\"176\" height=\"176\" rx=\"28\" fill=\"#f2f7ff\" "
           "stroke=\"#c8d6ea\" "
           "stroke-width=\"2\"/>\n" +
           body + "</svg>\n";
}

QByteArray num(double v) {
    return QByteArray::number(v, 'f', 1);
}

QByteArray eye(double x, double y, double r) {
    return "  <circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(r) +
           "\" fill=\"#fff\" stroke=\"#332e2a\" stroke-width=\"1.5\"/>\n  <circle cx=\"" + num(x + r * 0.15) +
           "\" cy=\"" + num(y + r * 0.1) + "\" r=\"" + num(r * 0.55) + "\" fill=\"#202020\"/>\n";
}

QByteArray hedgehog() {
    // Spikes round the back: a star polygon over half an ellipse.
    QByteArray spikes;
    const int n = 15;
    for (int i = 0; i <= 2 * n; ++i) {
        const double a = std::numbers::pi * (1.0 + double(i) / (2 * n));
        const double r = i % 2 ? 1.0 : 1.32;
        spikes += num(88 + 58 * r * std::cos(a)) + "," + num(118 + 46 * r * std::sin(a)) + " ";
    }
    return svgDocument(
        "  <rect x=\"14\" y=\"158\" width=\"152\" height=\"14\" rx=\"7\" fill=\"#7cc55a\"/>\n"
        "  <polygon points=\"" +
        spikes.trimmed() +
        "\" fill=\"#7a5230\" stroke=\"#332e2a\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n"
        "  <ellipse cx=\"92\" cy=\"126\" rx=\"58\" ry=\"30\" fill=\"#c9a27a\" stroke=\"#332e2a\" "
        "stroke-width=\"2.5\"/>\n"
        "  <path d=\"M120 112 Q158 118 162 130 Q150 142 122 140 Z\" fill=\"#e8cfb0\" "
        "stroke=\"#332e2a\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n"
        "  <circle cx=\"162\" cy=\"130\" r=\"5\" fill=\"#202020\"/>\n" +
        eye(136, 120, 6) +
        "  <path d=\"M62 154 v8 M110 154 v8\" stroke=\"#332e2a\" stroke-width=\"6\" "
        "stroke-linecap=\"round\"/>\n");
}

QByteArray giraffe() {
    QByteArray spots;
    const double at[][3] = {{96, 70, 6},  {104, 92, 7},  {92, 114, 6}, {70, 134, 8},
                            {96, 140, 7}, {122, 134, 6}, {106, 52, 5}};
    for (const auto& s : at)
        spots += "  <circle cx=\"" + num(s[0]) + "\" cy=\"" + num(s[1]) + "\" r=\"" + num(s[2]) +
                 "\" fill=\"#b5651d\"/>\n";
    return svgDocument(
        "  <rect x=\"14\" y=\"158\" width=\"152\" height=\"14\" rx=\"7\" fill=\"#7cc55a\"/>\n"
        "  <path d=\"M84 150 L92 40 L114 40 L112 120 L140 128 L140 150 Z\" fill=\"#f4c542\" "
        "stroke=\"#332e2a\" "
        "stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n"
        "  <path d=\"M60 128 Q60 118 84 118 L140 124 L140 150 L60 150 Z\" fill=\"#f4c542\" "
        "stroke=\"#332e2a\" "
        "stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n"
        "  <path d=\"M64 148 v12 M82 148 v12 M120 148 v12 M136 148 v12\" stroke=\"#332e2a\" "
        "stroke-width=\"6\" "
        "stroke-linecap=\"round\"/>\n" +
        spots +
        "  <ellipse cx=\"104\" cy=\"34\" rx=\"26\" ry=\"14\" fill=\"#f4c542\" stroke=\"#332e2a\" "
        "stroke-width=\"2.5\"/>\n"
        "  <path d=\"M96 22 v-12 M112 22 v-12\" stroke=\"#332e2a\" stroke-width=\"3\" "
        "stroke-linecap=\"round\"/>\n"
        "  <circle cx=\"96\" cy=\"9\" r=\"4\" fill=\"#b5651d\"/><circle cx=\"112\" cy=\"9\" r=\"4\" "
        "fill=\"#b5651d\"/>\n" +
        eye(112, 30, 5) + "  <circle cx=\"126\" cy=\"38\" r=\"2\" fill=\"#332e2a\"/>\n");
}

QByteArray lemon() {
    return svgDocument(
        "  <defs><radialGradient id=\"schale\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">"
        "<stop offset=\"0\" stop-color=\"#fff59d\"/><stop offset=\"1\" stop-color=\"#f9d423\"/>"
        "</radialGradient></defs>\n"
        "  <path d=\"M90 48 C138 44 160 80 154 110 C148 140 112 156 82 150 C44 144 22 112 30 84 C38 58 64 50 "
        "90 48 "
        "Z\" fill=\"url(#schale)\" stroke=\"#332e2a\" stroke-width=\"2.5\"/>\n"
        "  <path d=\"M30 84 l-12 -6 l8 16 Z M154 110 l14 4 l-10 -14 Z\" fill=\"#f9d423\" stroke=\"#332e2a\" "
        "stroke-width=\"2\" stroke-linejoin=\"round\"/>\n"
        "  <path d=\"M92 48 C96 30 112 22 132 24 C124 40 110 48 92 48 Z\" fill=\"#5fa84a\" "
        "stroke=\"#332e2a\" "
        "stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n"
        "  <path d=\"M96 44 C106 36 116 30 128 27\" fill=\"none\" stroke=\"#3d7a30\" stroke-width=\"1.5\"/>\n"
        "  <ellipse cx=\"70\" cy=\"80\" rx=\"14\" ry=\"7\" fill=\"#fff\" opacity=\"0.6\" "
        "transform=\"rotate(-25 70 80)\"/>\n");
}

} // namespace

const std::vector<SvgPicture>& svgPictures() {
    static const std::vector<SvgPicture> all{{"igel", hedgehog}, {"giraffe", giraffe}, {"zitrone", lemon}};
    return all;
}

QImage drawRocket() {
    QImage img(180, 180, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A night-sky card; the corners outside it stay transparent.
    p.setPen(QPen(QColor(0x2B, 0x3A, 0x67), 2));
    p.setBrush(QColor(0x1B, 0x26, 0x4F));
    p.drawRoundedRect(QRectF(3, 3, 174, 174), 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF3, 0xB0));
    for (const QPointF s : {QPointF(30, 36), QPointF(146, 30), QPointF(40, 120), QPointF(150, 104),
                            QPointF(120, 150), QPointF(24, 78)})
        p.drawEllipse(s, 2.5, 2.5);
    const QPen ink(QColor(0x33, 0x2E, 0x2A), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Flame, fins, body, window.
    QPainterPath flame;
    flame.moveTo(78, 136);
    flame.cubicTo(76, 152, 88, 168, 90, 172);
    flame.cubicTo(92, 168, 104, 152, 102, 136);
    flame.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x9F, 0x1C));
    p.drawPath(flame);
    p.setPen(ink);
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    p.drawPolygon(QPolygonF({QPointF(72, 100), QPointF(52, 136), QPointF(74, 132)}));
    p.drawPolygon(QPolygonF({QPointF(108, 100), QPointF(128, 136), QPointF(106, 132)}));
    QPainterPath body;
    body.moveTo(90, 20);
    body.cubicTo(116, 44, 114, 100, 106, 138);
    body.lineTo(74, 138);
    body.cubicTo(66, 100, 64, 44, 90, 20);
    p.setBrush(QColor(0xEC, 0xEF, 0xF4));
    p.drawPath(body);
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    QPainterPath tip;
    tip.moveTo(90, 20);
    tip.cubicTo(100, 29, 105, 38, 107, 46);
    tip.lineTo(73, 46);
    tip.cubicTo(75, 38, 80, 29, 90, 20);
    p.drawPath(tip);
    p.setBrush(QColor(0x64, 0xB5, 0xF6));
    p.drawEllipse(QPointF(90, 74), 12, 12);
    return img;
}

} // namespace demoassets
