// SPDX-License-Identifier: EUPL-1.2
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

// The glyph table a symbol font's bytes are read through; Blank draws nothing.
enum class SymbolGlyphs { None, Symbol, Wingdings, Wingdings2, Wingdings3, MtExtra, Blank };

// Which table a face needs, decided by the face first and by the charset only for faces we do not know:
// "Symbol" its own; unless the machine has the font, the faces laid out as Symbol ("Euclid Symbol",
// "MT Symbol", ...) Symbol's whatever their charset, Wingdings, Wingdings 2, Wingdings 3 and "MT Extra"
// their own, pictograph faces without a table (Webdings, ...) none, and any other symbol-charset face
// Symbol's, as the system's font mapper does.
SymbolGlyphs symbolGlyphsFor(const QString& face, quint8 charset, bool installed);

// Decodes the bytes of a string drawn in a font of `charset`. With a symbol table the bytes map to the
// Unicode characters the glyphs show (Greek, mathematical signs, pictograms); without, symbol faces keep
// their bytes.
std::vector<TextUnit> decodeText(QByteArrayView bytes, quint8 charset, SymbolGlyphs glyphs);
std::vector<TextUnit> decodeText(QByteArrayView bytes, quint8 charset, bool symbolFace);

} // namespace wortava::wmf
