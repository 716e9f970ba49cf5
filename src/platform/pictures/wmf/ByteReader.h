// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace wortava::wmf {

// Little-endian reads over a byte range. A read past the end yields zeros and marks the reader as failed,
// so a handler can read all fields first and check ok() once.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView data)
        : data_(data) {}

    bool ok() const { return ok_; }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool has(qsizetype n) const { return n >= 0 && n <= remaining(); }

    quint8 u8() {
        if (!has(1))
            return fail<quint8>();
        return quint8(data_[pos_++]);
    }
    quint16 u16() {
        if (!has(2))
            return fail<quint16>();
        const quint16 v = quint16(quint8(data_[pos_]) | (quint8(data_[pos_ + 1]) << 8));
        pos_ += 2;
        return v;
    }
    qint16 s16() { return qint16(u16()); }
    quint32 u32() {
        const quint32 lo = u16();
        const quint32 hi = u16();
        return lo | (hi << 16);
    }
    qint32 s32() { return qint32(u32()); }

    QByteArrayView bytes(qsizetype n) {
        if (!has(n)) {
            ok_ = false;
            pos_ = data_.size();
            return {};
        }
        const QByteArrayView v = data_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    void skip(qsizetype n) { bytes(n); }
    QByteArrayView rest() { return bytes(remaining()); }

private:
    template <typename T> T fail() {
        ok_ = false;
        pos_ = data_.size();
        return T(0);
    }

    QByteArrayView data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

} // namespace wortava::wmf
