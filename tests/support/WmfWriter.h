// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/pictures/wmf/Records.h"

#include <QByteArray>
#include <QColor>
#include <QtEndian>

#include <initializer_list>

using wortava::wmf::BrushStyle;
using wortava::wmf::HatchStyle;
using wortava::wmf::PenStyle;
using wortava::wmf::RecordType;

// Writes small metafiles for tests, one record at a time.
class WmfWriter {
public:
    // A placeable file with the given box; without this call the file is a standard one.
    WmfWriter& placeable(qint16 left, qint16 top, qint16 right, qint16 bottom, quint16 inch) {
        placeable_ = QByteArray();
        u32(placeable_, 0x9AC6CDD7);
        u16(placeable_, 0);
        for (qint16 v : {left, top, right, bottom})
            u16(placeable_, quint16(v));
        u16(placeable_, inch);
        u32(placeable_, 0);
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= quint16(quint8(placeable_[i]) | (quint8(placeable_[i + 1]) << 8));
        u16(placeable_, sum);
        return *this;
    }

    // A record from 16-bit words in file order. The plain-number forms write functions we do not know.
    WmfWriter& rec(RecordType function, std::initializer_list<int> words) {
        return rec(wortava::wmf::code(function), words);
    }
    WmfWriter& rec(quint16 function, std::initializer_list<int> words) {
        QByteArray p;
        for (int w : words)
            u16(p, quint16(w));
        return raw(function, p);
    }
    WmfWriter& raw(RecordType function, const QByteArray& params) {
        return raw(wortava::wmf::code(function), params);
    }
    WmfWriter& raw(quint16 function, const QByteArray& params) {
        QByteArray r;
        QByteArray padded = params;
        if (padded.size() & 1)
            padded.append('\0');
        u32(r, quint32(3 + padded.size() / 2));
        u16(r, function);
        r += padded;
        records_ += r;
        ++objects_;
        return *this;
    }
    WmfWriter& bytes(const QByteArray& b) {
        records_ += b;
        return *this;
    }

    // Common records, with parameters in the natural order (the writer reverses where the file does).
    WmfWriter& window(int x, int y, int w, int h) {
        rec(RecordType::SetWindowOrg, {y, x});
        return rec(RecordType::SetWindowExt, {h, w});
    }
    WmfWriter& pen(PenStyle style, int width, QColor c) {
        ++created_;
        return rec(RecordType::CreatePenIndirect,
                   {wortava::wmf::code(style), width, 0, c.red() | (c.green() << 8), c.blue()});
    }
    WmfWriter& brush(BrushStyle style, QColor c, HatchStyle hatch = HatchStyle::Horizontal) {
        ++created_;
        return rec(RecordType::CreateBrushIndirect, {wortava::wmf::code(style), c.red() | (c.green() << 8),
                                                     c.blue(), wortava::wmf::code(hatch)});
    }
    WmfWriter& select(int index) { return rec(RecordType::SelectObject, {index}); }
    WmfWriter& remove(int index) { return rec(RecordType::DeleteObject, {index}); }
    WmfWriter& rectangle(int l, int t, int r, int b) { return rec(RecordType::Rectangle, {b, r, t, l}); }
    WmfWriter& color(RecordType function, QColor c) {
        return rec(function, {c.red() | (c.green() << 8), c.blue()});
    }
    // Draw with a solid brush and no outline (assumes no slot was freed before).
    WmfWriter& solid(QColor c) {
        const int first = created_;
        pen(PenStyle::Null, 0, Qt::black);
        brush(BrushStyle::Solid, c);
        return select(first).select(first + 1);
    }
    WmfWriter& font(int height, int weight, int escapement, quint8 charset, const char* face) {
        ++created_;
        QByteArray p;
        for (int v : {height, 0, escapement, escapement, weight})
            u16(p, quint16(v));
        p.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
        p.append(QByteArray(4, '\0'));
        QByteArray name(face);
        name.resize(32, '\0');
        p += name;
        return raw(RecordType::CreateFontIndirect, p);
    }
    WmfWriter& extTextOut(int x, int y, const QByteArray& text, int options = 0) {
        QByteArray p;
        for (int v : {y, x, int(text.size()), options})
            u16(p, quint16(v));
        p += text;
        return raw(RecordType::ExtTextOut, p);
    }

    QByteArray finish(bool eof = true) const {
        QByteArray body = records_;
        if (eof) {
            u32(body, 3);
            u16(body, wortava::wmf::code(RecordType::Eof));
        }
        QByteArray h;
        u16(h, 1);
        u16(h, 9);
        u16(h, 0x0300);
        u32(h, quint32((18 + body.size()) / 2));
        u16(h, quint16(objects_));
        u32(h, 64);
        u16(h, 0);
        return placeable_ + h + body;
    }

    static void u16(QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
    static void u32(QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    }

private:
    QByteArray placeable_;
    QByteArray records_;
    int objects_ = 0;
    int created_ = 0;
};

// A DIB with a 40-byte header, for the blit and pattern records.
inline QByteArray makeDib(int width, int height, int bitCount, const QList<QRgb>& palette,
                          const QByteArray& bits, int compression = 0) {
    QByteArray d;
    WmfWriter::u32(d, 40);
    WmfWriter::u32(d, quint32(width));
    WmfWriter::u32(d, quint32(height));
    WmfWriter::u16(d, 1);
    WmfWriter::u16(d, quint16(bitCount));
    WmfWriter::u32(d, quint32(compression));
    WmfWriter::u32(d, quint32(bits.size()));
    WmfWriter::u32(d, 0);
    WmfWriter::u32(d, 0);
    WmfWriter::u32(d, quint32(palette.size()));
    WmfWriter::u32(d, 0);
    for (QRgb c : palette) {
        d.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    return d + bits;
}

// A picture that is drawn in full but takes long: a 2000 px frame filled `fills` times. 140 fills stay
// within the renderer's caps.
inline QByteArray slowPicture(QColor color, int fills = 140) {
    WmfWriter w;
    w.placeable(0, 0, 2000, 2000, 96).solid(color);
    for (int i = 0; i < fills; ++i)
        w.rectangle(0, 0, 2000, 2000);
    return w.finish();
}
