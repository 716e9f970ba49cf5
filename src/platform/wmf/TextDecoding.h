#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace wortava::wmf {

// One character of a metafile string and how many of the string's bytes it took (the per-character
// spacing array has one entry per byte, so double-byte characters sum two).
struct TextUnit {
    QString text;
    int bytes = 1;
};

// Windows code page of a font's charset (1252 for ANSI and DEFAULT, 0 for SYMBOL).
int codePageForCharset(quint8 charset);

// Decodes the bytes of a string drawn in a font of `charset`. Symbol text of the face "Symbol" maps to the
// Unicode characters its glyphs show (Greek, mathematical signs); other symbol faces keep their bytes.
std::vector<TextUnit> decodeText(QByteArrayView bytes, quint8 charset, bool symbolFace);

} // namespace wortava::wmf
