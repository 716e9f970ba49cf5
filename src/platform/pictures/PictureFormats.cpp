// SPDX-License-Identifier: EUPL-1.2
#include "platform/pictures/PictureFormats.h"

#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace wortava::pictures {

namespace {

void fail(QString* error, const QString& why) {
    if (error)
        *error = why;
}

const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");

QStringView hrefOf(const QXmlStreamAttributes& attributes) {
    QStringView href = attributes.value(kXlink, QStringLiteral("href"));
    return href.isEmpty() ? attributes.value(QStringLiteral("href")) : href;
}

// What the picture box must not follow: anything outside the document itself.
bool dropped(QStringView element, QStringView href) {
    if (element == QLatin1String("script") || element == QLatin1String("foreignObject"))
        return true;
    const QStringView h = href.trimmed();
    if (element == QLatin1String("image") || element == QLatin1String("feImage"))
        return !h.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    if (element == QLatin1String("use"))
        return !h.startsWith(QLatin1Char('#'));
    return false;
}

// A CSS length in pixels at 96 dpi; 0 for a percentage or anything unreadable.
double cssPixels(QStringView text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([+]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(px|in|cm|mm|pt|pc|em|ex)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text.toString());
    if (!m.hasMatch())
        return 0;
    const double value = m.capturedView(1).toDouble();
    const QStringView unit = m.capturedView(2);
    double perUnit = 1;
    if (unit == QLatin1String("in"))
        perUnit = 96;
    else if (unit == QLatin1String("cm"))
        perUnit = 96 / 2.54;
    else if (unit == QLatin1String("mm"))
        perUnit = 96 / 25.4;
    else if (unit == QLatin1String("pt"))
        perUnit = 96.0 / 72;
    else if (unit == QLatin1String("pc"))
        perUnit = 16;
    else if (unit == QLatin1String("em"))
        perUnit = 16;
    else if (unit == QLatin1String("ex"))
        perUnit = 8;
    const double px = value * perUnit;
    return std::isfinite(px) && px > 0 ? px : 0;
}

QSizeF viewBoxSize(QStringView text) {
    const QList<QStringView> parts =
        text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    bool okW = false, okH = false;
    const double w = parts[2].toDouble(&okW), h = parts[3].toDouble(&okH);
    return okW && okH && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 ? QSizeF(w, h) : QSizeF();
}

struct Node {
    std::vector<int> children;
    QString useTarget;  // the id a <use> shows
    double factor = 1;  // how much its transform (or view box) may lengthen what it draws
    CleanSvg::Work own; // what the element itself draws, in its own user units
};

constexpr double kHuge = 1e30; // where the counts saturate: far beyond any budget, far from overflow

double capped(double v) {
    return std::isfinite(v) ? std::min(std::max(v, 0.0), kHuge) : kHuge;
}

// Elements drawn once <use> is expanded and what they cost, counted without recursion and without
// expanding anything; nullopt for a <use> cycle.
std::optional<CleanSvg::Work> expanded(const std::vector<Node>& nodes, const QHash<QString, int>& ids) {
    std::vector<CleanSvg::Work> cost(nodes.size());
    std::vector<char> state(nodes.size(), 0); // 0 new, 1 open, 2 done
    auto target = [&](int v) {
        return nodes[v].useTarget.isEmpty() ? -1 : ids.value(nodes[v].useTarget, -1);
    };
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int v = stack.back();
        if (state[v] == 2) {
            stack.pop_back();
            continue;
        }
        if (state[v] == 0) {
            state[v] = 1;
            const int t = target(v);
            if (t >= 0) {
                if (state[t] == 1)
                    return std::nullopt;
                if (state[t] == 0)
                    stack.push_back(t);
            }
            for (int c : nodes[v].children)
                if (state[c] == 0)
                    stack.push_back(c);
            continue;
        }
        CleanSvg::Work sum = nodes[v].own;
        auto add = [&sum](const CleanSvg::Work& w) {
            sum.length = capped(sum.length + w.length);
            sum.area = capped(sum.area + w.area);
            sum.elements = capped(sum.elements + w.elements);
            sum.segments = capped(sum.segments + w.segments);
            sum.characters = capped(sum.characters + w.characters);
            sum.wholePicture = capped(sum.wholePicture + w.wholePicture);
        };
        for (int c : nodes[v].children)
            add(cost[c]);
        if (const int t = target(v); t >= 0)
            add(cost[t]);
        const double k = nodes[v].factor;
        sum.length = capped(sum.length * k);
        sum.area = capped(sum.area * k * k);
        cost[v] = sum;
        state[v] = 2;
        stack.pop_back();
    }
    return cost[0];
}

// Reads the numbers of a path's data or a points list one at a time; arc flags may be written without a
// separator ("a5 5 0 01 10 10").
class NumberScanner {
public:
    explicit NumberScanner(QStringView text)
        : bytes_(text.toLatin1())
        , p_(bytes_.constData())
        , end_(p_ + bytes_.size()) {}
    // The next command letter, or 0 when a number comes next (or the end).
    char command() {
        skipSeparators();
        if (p_ < end_ && std::isalpha(static_cast<unsigned char>(*p_)))
            return *p_++;
        return 0;
    }
    bool atNumber() {
        skipSeparators();
        return p_ < end_ && !std::isalpha(static_cast<unsigned char>(*p_));
    }
    bool number(double* out) {
        skipSeparators();
        const char* from = p_ < end_ && *p_ == '+' ? p_ + 1 : p_;
        const auto [next, ec] = std::from_chars(from, end_, *out);
        if (ec != std::errc() || next == from) {
            p_ = std::min(end_, p_ + 1); // never stuck on a stray character
            return false;
        }
        p_ = next;
        return std::isfinite(*out);
    }
    bool flag(double* out) {
        skipSeparators();
        if (p_ < end_ && (*p_ == '0' || *p_ == '1')) {
            *out = *p_++ == '1' ? 1 : 0;
            return true;
        }
        return number(out);
    }
    bool atEnd() {
        skipSeparators();
        return p_ >= end_;
    }

private:
    void skipSeparators() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == ',' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    QByteArray bytes_;
    const char* p_;
    const char* end_;
};

struct Outline {
    double length = 0;   // |dx| + |dy| along the control points
    double segments = 0; // pieces the stroker makes a join or a cap for
};

Outline pathOutline(QStringView d) {
    Outline out;
    NumberScanner scan(d);
    double x = 0, y = 0, startX = 0, startY = 0;
    char command = 0;
    auto to = [&](double nx, double ny) {
        out.length += std::abs(nx - x) + std::abs(ny - y);
        out.segments += 1;
        x = nx;
        y = ny;
    };
    while (!scan.atEnd()) {
        if (const char c = scan.command(); c != 0)
            command = c;
        else if (command == 0 || !scan.atNumber()) {
            double skip = 0;
            scan.number(&skip);
            continue;
        }
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        const char op = char(std::toupper(static_cast<unsigned char>(command)));
        const int arity = op == 'M' || op == 'L' || op == 'T' ? 2
                          : op == 'H' || op == 'V'            ? 1
                          : op == 'C'                         ? 6
                          : op == 'S' || op == 'Q'            ? 4
                          : op == 'A'                         ? 7
                                                              : 0;
        if (arity == 0) {
            if (op == 'Z')
                to(startX, startY);
            command = 0; // numbers after it belong to no command
            continue;
        }
        double a[7] = {};
        bool ok = true;
        for (int k = 0; k < arity && ok; ++k)
            ok = op == 'A' && (k == 3 || k == 4) ? scan.flag(&a[k]) : scan.number(&a[k]);
        if (!ok)
            break; // Qt stops drawing a path at its first error too
        const double bx = rel ? x : 0, by = rel ? y : 0;
        switch (op) {
        case 'M':
            x = a[0] + bx;
            y = a[1] + by;
            startX = x;
            startY = y;
            command = rel ? 'l' : 'L';
            break;
        case 'L':
        case 'T':
            to(a[0] + bx, a[1] + by);
            break;
        case 'H':
            to(a[0] + bx, y);
            break;
        case 'V':
            to(x, a[0] + by);
            break;
        case 'C':
            to(a[0] + bx, a[1] + by);
            to(a[2] + bx, a[3] + by);
            to(a[4] + bx, a[5] + by);
            out.segments -= 2;
            break;
        case 'S':
        case 'Q':
            to(a[0] + bx, a[1] + by);
            to(a[2] + bx, a[3] + by);
            out.segments -= 1;
            break;
        case 'A': {
            const double fromX = x, fromY = y;
            to(a[5] + bx, a[6] + by);
            // A small arc stays near its chord; a large one may go round its whole ellipse.
            const double chord = std::abs(x - fromX) + std::abs(y - fromY);
            out.length += a[3] != 0 ? 4 * (std::abs(a[0]) + std::abs(a[1])) : chord;
            out.segments += 3;
            break;
        }
        default:
            break;
        }
    }
    out.length = capped(out.length);
    return out;
}

Outline pointsOutline(QStringView points, bool closed) {
    Outline out;
    NumberScanner scan(points);
    double x = 0, y = 0, firstX = 0, firstY = 0, nx = 0, ny = 0;
    bool first = true;
    while (scan.number(&nx) && scan.number(&ny)) {
        if (first) {
            firstX = nx;
            firstY = ny;
            first = false;
        } else {
            out.length += std::abs(nx - x) + std::abs(ny - y);
            out.segments += 1;
        }
        x = nx;
        y = ny;
    }
    if (closed && !first) {
        out.length += std::abs(firstX - x) + std::abs(firstY - y);
        out.segments += 1;
    }
    out.length = capped(out.length);
    return out;
}

double number(const QXmlStreamAttributes& attributes, const char* name) {
    const double v = attributes.value(QLatin1String(name)).toDouble();
    return std::isfinite(v) ? std::abs(v) : 0;
}

// How much a transform list may lengthen a vector measured as |dx| + |dy|: for each matrix the larger
// column sum, multiplied over the list.
double transformFactor(QStringView text) {
    double factor = 1;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'(', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u')', open);
        if (close < 0)
            break;
        const QString name = text.sliced(i, open - i).trimmed().toString().remove(u',').trimmed();
        std::vector<double> args;
        NumberScanner scan(text.sliced(open + 1, close - open - 1));
        double v = 0;
        while (!scan.atEnd() && args.size() < 6)
            if (scan.number(&v))
                args.push_back(v);
        auto arg = [&](size_t k, double fallback) { return k < args.size() ? args[k] : fallback; };
        double f = 1;
        if (name == QLatin1String("matrix"))
            f = std::max(std::abs(arg(0, 1)) + std::abs(arg(1, 0)),
                         std::abs(arg(2, 0)) + std::abs(arg(3, 1)));
        else if (name == QLatin1String("scale"))
            f = std::max(std::abs(arg(0, 1)), std::abs(arg(1, arg(0, 1))));
        else if (name == QLatin1String("rotate"))
            f = std::sqrt(2.0);
        else if (name == QLatin1String("skewX") || name == QLatin1String("skewY"))
            f = 1 + std::min(1e6, std::abs(std::tan(arg(0, 0) * M_PI / 180)));
        factor = capped(factor * f);
        i = close + 1;
    }
    return factor;
}

// The largest value given anywhere in the document (attribute, style attribute or style sheet) for a
// property such as stroke-width; `fallback` when there is none. Inheritance and style sheets make the
// value of one element hard to know before Qt resolves it; the largest one is a bound.
double largestProperty(const QByteArray& bytes, QByteArrayView property, double fallback) {
    double largest = fallback;
    for (qsizetype at = bytes.indexOf(property); at >= 0; at = bytes.indexOf(property, at + 1)) {
        qsizetype i = at + property.size();
        auto skipSpace = [&] {
            while (i < bytes.size() &&
                   (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
                ++i;
        };
        skipSpace();
        if (i >= bytes.size() || (bytes[i] != ':' && bytes[i] != '='))
            continue;
        ++i;
        skipSpace();
        if (i < bytes.size() && (bytes[i] == '"' || bytes[i] == '\''))
            ++i;
        skipSpace();
        qsizetype end = i;
        while (end < bytes.size() && end - i < 32 &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == '.' ||
                bytes[end] == '+' || bytes[end] == 'e' || bytes[end] == 'E' ||
                (end > i && bytes[end] == '-')))
            ++end;
        bool ok = false;
        const double v = QByteArrayView(bytes).sliced(i, end - i).toDouble(&ok);
        if (ok && std::isfinite(v))
            largest = std::max(largest, v);
    }
    return capped(largest);
}

// What one element draws itself, in its own user units.
CleanSvg::Work ownWork(QStringView name, const QXmlStreamAttributes& attributes, double strokeWidth) {
    CleanSvg::Work work;
    work.elements = 1;
    Outline outline;
    if (name == QLatin1String("path")) {
        outline = pathOutline(attributes.value(QStringLiteral("d")));
    } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
        outline = pointsOutline(attributes.value(QStringLiteral("points")), name == QLatin1String("polygon"));
    } else if (name == QLatin1String("rect")) {
        outline = {2 * (number(attributes, "width") + number(attributes, "height")), 8};
    } else if (name == QLatin1String("circle")) {
        outline = {8 * number(attributes, "r"), 8};
    } else if (name == QLatin1String("ellipse")) {
        outline = {4 * (number(attributes, "rx") + number(attributes, "ry")), 8};
    } else if (name == QLatin1String("line")) {
        outline = {std::abs(number(attributes, "x2") - number(attributes, "x1")) +
                       std::abs(number(attributes, "y2") - number(attributes, "y1")),
                   1};
    } else if (name == QLatin1String("image")) {
        work.wholePicture = 1;
    }
    // Filled once; stroked as an outline on either side, each piece widened by the stroke on both.
    work.length = capped(3 * outline.length + 4 * strokeWidth * outline.segments);
    work.segments = capped(outline.segments);
    work.area = capped(outline.length * outline.length / 16 + outline.length * strokeWidth);
    if (!attributes.value(QStringLiteral("filter")).isEmpty() ||
        attributes.value(QStringLiteral("style")).contains(QLatin1String("filter")))
        work.wholePicture += 1;
    return work;
}

// A nested <svg> or a <symbol> maps its view box onto its own size (the picture's when it has none).
double viewportFactor(const QXmlStreamAttributes& attributes, QSizeF rootSize) {
    const QSizeF box = viewBoxSize(attributes.value(QStringLiteral("viewBox")));
    if (!box.isValid())
        return 1;
    const double w = cssPixels(attributes.value(QStringLiteral("width")));
    const double h = cssPixels(attributes.value(QStringLiteral("height")));
    const double outW = w > 0 ? w : (rootSize.isValid() ? rootSize.width() : Limits::maxSvgSide);
    const double outH = h > 0 ? h : (rootSize.isValid() ? rootSize.height() : Limits::maxSvgSide);
    return capped(std::max({1.0, outW / box.width(), outH / box.height()}));
}

} // namespace

SvgSniff sniffSvg(QByteArrayView h) {
    if (h.startsWith("\xEF\xBB\xBF"))
        h = h.sliced(3);
    qsizetype i = 0;
    const qsizetype n = h.size();
    auto skipSpace = [&] {
        while (i < n && (h[i] == ' ' || h[i] == '\t' || h[i] == '\r' || h[i] == '\n'))
            ++i;
    };
    auto skipPast = [&](QByteArrayView end) {
        const qsizetype at = h.indexOf(end, i);
        if (at < 0)
            return false;
        i = at + end.size();
        return true;
    };
    for (;;) {
        skipSpace();
        if (i >= n)
            return SvgSniff::More;
        const QByteArrayView rest = h.sliced(i);
        if (rest.size() < 9 && QByteArrayView("<!DOCTYPE").startsWith(rest))
            return SvgSniff::More;
        if (rest.startsWith("<?")) {
            if (!skipPast("?>"))
                return SvgSniff::More;
        } else if (rest.startsWith("<!--")) {
            i += 4;
            if (!skipPast("-->"))
                return SvgSniff::More;
        } else if (rest.startsWith("<!DOCTYPE")) {
            // Up to its closing '>', past quoted literals, comments and the internal subset in brackets.
            i += 9;
            int depth = 0;
            for (;;) {
                if (i >= n)
                    return SvgSniff::More;
                const char c = h[i];
                if (c == '"' || c == '\'') {
                    const qsizetype close = h.indexOf(c, i + 1);
                    if (close < 0)
                        return SvgSniff::More;
                    i = close + 1;
                } else if (h.sliced(i).startsWith("<!--")) {
                    i += 4;
                    if (!skipPast("-->"))
                        return SvgSniff::More;
                } else {
                    ++i;
                    if (c == '[')
                        ++depth;
                    else if (c == ']')
                        depth = std::max(0, depth - 1);
                    else if (c == '>' && depth == 0)
                        break;
                }
            }
        } else if (rest.startsWith("<")) {
            // The root element: <svg> or <prefix:svg>, then a space, '>' or '/'.
            qsizetype end = 1;
            while (end < rest.size() &&
                   (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == ':' ||
                    rest[end] == '_' || rest[end] == '-' || rest[end] == '.'))
                ++end;
            if (end == rest.size())
                return SvgSniff::More;
            const QByteArrayView name = rest.sliced(1, end - 1);
            const qsizetype colon = name.lastIndexOf(':');
            const bool svg = (colon < 0 ? name : name.sliced(colon + 1)) == "svg";
            const char after = rest[end];
            return svg && (after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '>' ||
                           after == '/')
                       ? SvgSniff::Yes
                       : SvgSniff::No;
        } else {
            return SvgSniff::No;
        }
    }
}

bool looksLikeSvg(const QByteArray& head) {
    return sniffSvg(head) == SvgSniff::Yes;
}

double svgWork(const CleanSvg& clean, double pixelsPerUnit, double pixels) {
    const CleanSvg::Work& w = clean.work;
    const double k = capped(pixelsPerUnit);
    // An element blends at most every pixel once; blending is far cheaper than walking an outline.
    const double blended = std::min(capped(w.elements * pixels), capped(w.area * k * k));
    return capped(w.length * k + blended / 32 + w.elements * 10 + w.segments * 4 + w.characters * 200 +
                  w.wholePicture * pixels / 8);
}

CleanSvg cleanSvg(const QByteArray& bytes, QString* error) {
    CleanSvg out;
    QXmlStreamReader reader(bytes);
    QXmlStreamWriter writer(&out.document);
    std::vector<Node> nodes;
    std::vector<int> open;
    QHash<QString, int> ids;
    const double strokeWidth = largestProperty(bytes, "stroke-width", 1);
    // A glyph's outline is about a dozen times its size, |dx| + |dy|.
    const double glyphLength = 12 * largestProperty(bytes, "font-size", 16);
    int inText = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference ||
            token == QXmlStreamReader::ProcessingInstruction)
            continue; // entities are already resolved into the text
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (nodes.empty()) {
                if (reader.name() != QLatin1String("svg")) {
                    fail(error, QStringLiteral("kein SVG-Bild"));
                    return {};
                }
                const double w = cssPixels(attributes.value(QStringLiteral("width")));
                const double h = cssPixels(attributes.value(QStringLiteral("height")));
                const QSizeF box = viewBoxSize(attributes.value(QStringLiteral("viewBox")));
                out.hasViewBox = box.isValid();
                out.viewBox = box;
                if (w > 0 && h > 0)
                    out.naturalSize = QSizeF(w, h);
                else if (box.isValid())
                    out.naturalSize = w > 0   ? QSizeF(w, w * box.height() / box.width())
                                      : h > 0 ? QSizeF(h * box.width() / box.height(), h)
                                              : box;
            }
            const QStringView href = hrefOf(attributes);
            if (dropped(reader.name(), href)) {
                ++out.dropped;
                reader.skipCurrentElement();
                continue;
            }
            if (static_cast<int>(open.size()) >= Limits::maxSvgDepth) {
                fail(error, QStringLiteral("SVG zu tief verschachtelt"));
                return {};
            }
            if (static_cast<qint64>(nodes.size()) >= Limits::maxSvgElements) {
                fail(error, QStringLiteral("SVG hat zu viele Elemente"));
                return {};
            }
            const int index = static_cast<int>(nodes.size());
            nodes.emplace_back();
            if (!open.empty())
                nodes[open.back()].children.push_back(index);
            Node& node = nodes.back();
            if (reader.name() == QLatin1String("use"))
                node.useTarget = href.trimmed().sliced(1).toString();
            node.own = ownWork(reader.name(), attributes, strokeWidth);
            QStringView transform = attributes.value(QStringLiteral("transform"));
            const QStringView style = attributes.value(QStringLiteral("style"));
            if (const qsizetype at = style.indexOf(QLatin1String("transform")); at >= 0)
                transform = style.sliced(at); // Qt reads it there too
            node.factor = transformFactor(transform);
            if (index > 0 &&
                (reader.name() == QLatin1String("svg") || reader.name() == QLatin1String("symbol")))
                node.factor = capped(node.factor * viewportFactor(attributes, out.naturalSize));
            if (reader.name() == QLatin1String("text") || reader.name() == QLatin1String("tspan") ||
                reader.name() == QLatin1String("textPath")) {
                ++inText;
                node.own.characters += 10; // a layout of its own
            }
            const QStringView id = attributes.value(QStringLiteral("id"));
            if (!id.isEmpty() && !ids.contains(id.toString()))
                ids.insert(id.toString(), index);
            open.push_back(index);
        } else if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("text") || reader.name() == QLatin1String("tspan") ||
                reader.name() == QLatin1String("textPath"))
                inText = std::max(0, inText - 1);
            if (!open.empty())
                open.pop_back();
        } else if (token == QXmlStreamReader::Characters && inText > 0 && !open.empty()) {
            const double characters = double(reader.text().trimmed().size());
            CleanSvg::Work& own = nodes[open.back()].own;
            own.characters = capped(own.characters + characters);
            own.length = capped(own.length + characters * glyphLength);
        }
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError()) {
        fail(error, QStringLiteral("SVG beschädigt (Zeile %1): %2")
                        .arg(reader.lineNumber())
                        .arg(reader.errorString()));
        return {};
    }
    if (nodes.empty()) {
        fail(error, QStringLiteral("kein SVG-Bild"));
        return {};
    }
    const std::optional<CleanSvg::Work> work = expanded(nodes, ids);
    if (!work) {
        fail(error, QStringLiteral("SVG verweist im Kreis auf sich selbst (<use>)"));
        return {};
    }
    if (work->elements > double(Limits::maxSvgElements)) {
        fail(error, QStringLiteral("SVG hat zu viele Elemente"));
        return {};
    }
    out.work = *work;
    return out;
}

QImage renderSvg(const QByteArray& bytes, qreal scale, const QColor& background, QString* error,
                 QSize fitInto, QSize shown) {
    if (bytes.size() > Limits::maxSvgBytes) {
        fail(error, QStringLiteral("Datei zu groß"));
        return {};
    }
    if (bytes.startsWith("\x1f\x8b")) {
        fail(error, QStringLiteral("gepacktes SVG (svgz) wird nicht gelesen"));
        return {};
    }
    const CleanSvg clean = cleanSvg(bytes, error);
    if (clean.document.isEmpty())
        return {};
    QSvgRenderer renderer(clean.document);
    if (!renderer.isValid()) {
        fail(error, QStringLiteral("SVG kann nicht gelesen werden"));
        return {};
    }
    QSizeF size = clean.naturalSize;
    if (size.isEmpty())
        size = renderer.defaultSize();
    if (size.isEmpty()) {
        fail(error, QStringLiteral("SVG ohne Größe (width/height oder viewBox fehlt)"));
        return {};
    }
    // Without a view box, one user unit is one CSS pixel; Qt would take other units at 90 dpi.
    if (!clean.hasViewBox)
        renderer.setViewBox(QRectF(QPointF(0, 0), size));
    const QSizeF unshrunk = size;
    if (size.width() > Limits::maxSvgSide || size.height() > Limits::maxSvgSide)
        size.scale(Limits::maxSvgSide, Limits::maxSvgSide, Qt::KeepAspectRatio);
    if (!fitInto.isEmpty() && (size.width() > fitInto.width() || size.height() > fitInto.height()))
        size.scale(QSizeF(fitInto), Qt::KeepAspectRatio);
    QSize pixels(std::max(1, qCeil(size.width() * scale)), std::max(1, qCeil(size.height() * scale)));
    if (!shown.isEmpty() && scale > 0)
        pixels = pixels.boundedTo(QSize(qCeil(shown.width() * scale), qCeil(shown.height() * scale)));
    if (!(scale > 0) || qint64(pixels.width()) * pixels.height() > Limits::maxOutputPixels) {
        fail(error, QStringLiteral("Bild zu groß"));
        return {};
    }
    // Qt's renderer cannot be stopped once it draws: what it would cost is judged before.
    const QSizeF units = clean.hasViewBox ? clean.viewBox : unshrunk;
    const double pixelsPerUnit =
        std::max(size.width() / units.width(), size.height() / units.height()) * double(scale);
    if (svgWork(clean, pixelsPerUnit, double(pixels.width()) * pixels.height()) > Limits::maxSvgWork) {
        fail(error, QStringLiteral("SVG zu aufwendig zum Zeichnen"));
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        fail(error, QStringLiteral("zu wenig Speicher für das Bild"));
        return {};
    }
    image.fill(background);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    // At its full size: what lies beyond the image is left out.
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

QImage readRaster(QIODevice* device, QString* error, QSize fitInto) {
    static std::once_flag limitSet;
    // Also a cap for readers that cannot tell their size before decoding (16-bit RGBA at the pixel cap).
    std::call_once(
        limitSet, [] { QImageReader::setAllocationLimit(int(Limits::maxRasterPixels * 8 / (1024 * 1024))); });
    if (device->size() > Limits::maxRasterBytes) {
        fail(error, QStringLiteral("Datei zu groß"));
        return {};
    }
    QImageReader reader(device);
    reader.setAutoTransform(true); // photos from a phone stand upright
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        fail(error, QStringLiteral("kein lesbares Bildformat"));
        return {};
    }
    // SVGs go through our own path, which leaves out what points outside the file; what Qt's reader
    // takes for one and ours did not is packed or has another root element.
    if (format.startsWith("svg")) {
        fail(error, device->peek(2) == "\x1f\x8b" ? QStringLiteral("gepacktes SVG (svgz) wird nicht gelesen")
                                                  : QStringLiteral("kein SVG-Bild"));
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > Limits::maxRasterSide || size.height() > Limits::maxRasterSide ||
                           qint64(size.width()) * size.height() > Limits::maxRasterPixels)) {
        fail(error, QStringLiteral("Bild zu groß (%1 × %2 Pixel)").arg(size.width()).arg(size.height()));
        return {};
    }
    if (size.isValid() && !fitInto.isEmpty() &&
        (size.width() > fitInto.width() || size.height() > fitInto.height()))
        reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        fail(error, reader.errorString());
        return {};
    }
    return image;
}

} // namespace wortava::pictures
