// SPDX-License-Identifier: EUPL-1.2
#include "JetReader.h"

#include "store/JetFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstring>

// libmdb's header wants glib and iconv declared first when compiled as C++.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

namespace wortava::jet {

using store::QuestionTable;

namespace {

constexpr int kOffsetMask = 0x1fff; // row offsets carry lookup and delete flags above this
constexpr int kMemoHeader = 12;     // length+flags, LVAL pointer, unused
constexpr std::uint32_t kMemoInline = 0x80000000u;
constexpr std::uint32_t kMemoSinglePage = 0x40000000u;
constexpr std::uint32_t kMemoLengthMask = 0x00ffffffu;
constexpr int kMaxMemoChunks = 1 << 16; // a 16 MiB memo in 4 KiB pages needs about 4100

[[noreturn]] void damaged(const QString& detail) {
    throw ReadError(ReadFailure::Damaged, QStringLiteral("Die Access-Datei ist beschädigt: %1").arg(detail));
}

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Jet 4 text is UTF-16LE, optionally "compressed": a 0xFF 0xFE mark, then runs of one-byte characters
// (the low byte of U+0000..U+00FF) and two-byte characters, switched by a NUL byte. Decoding it here
// keeps characters outside the BMP, which the library turns into '?'.
std::string decodeJet4(const unsigned char* p, std::size_t n) {
    std::u16string units;
    units.reserve(n);
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(p[i++]);
            } else if (i + 1 < n) {
                units.push_back(u16(p + i));
                i += 2;
            } else {
                break; // a dangling half character
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            units.push_back(u16(p + i));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

QString typeName(int type) {
    switch (type) {
    case MDB_OLE:
        return QStringLiteral("OLE-Objekt");
    case MDB_BINARY:
        return QStringLiteral("Binär");
    case MDB_REPID:
        return QStringLiteral("Replikations-ID");
    case MDB_COMPLEX:
        return QStringLiteral("Anlage/Mehrfachwert");
    default:
        return QStringLiteral("Typ %1").arg(type);
    }
}

bool convertible(int type) {
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_NUMERIC:
        return true;
    default:
        return false;
    }
}

} // namespace

struct JetReader::Handle {
    MdbHandle* mdb = nullptr;
    QString name;
    bool jet3 = false;

    ~Handle() {
        if (mdb)
            mdb_close(mdb);
    }

    std::size_t pageSize() const { return static_cast<std::size_t>(mdb->fmt->pg_size); }

    MdbCatalogEntry* findTable(const QString& wanted) const {
        MdbCatalogEntry* found = nullptr;
        for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (!entry || entry->object_type != MDB_TABLE)
                continue;
            const QString text = QString::fromUtf8(entry->object_name,
                                                   qstrnlen(entry->object_name, sizeof entry->object_name));
            if (text.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        return found;
    }

    struct TableDef {
        MdbTableDef* def = nullptr;
        ~TableDef() {
            if (def)
                mdb_free_tabledef(def);
        }
    };

    void openTable(QuestionTable table, TableDef& out, TableLayout& layout) const {
        const QString wanted = store::tableName(table);
        MdbCatalogEntry* entry = findTable(wanted);
        if (!entry)
            throw ReadError(ReadFailure::MissingContent,
                            QStringLiteral("In „%1“ fehlt die Tabelle „%2“.").arg(name, wanted));
        out.def = mdb_read_table(entry);
        if (!out.def || !mdb_read_columns(out.def) || !out.def->columns)
            damaged(QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(wanted));
        layout.sourceName =
            QString::fromUtf8(entry->object_name, qstrnlen(entry->object_name, sizeof entry->object_name));
        layout.valueColumns.fill(-1);
        QStringList missing;
        const unsigned count = std::min<unsigned>(out.def->num_cols, out.def->columns->len);
        std::vector<bool> used(count, false);
        auto columnName = [&](unsigned i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(out.def->columns, i));
            return QString::fromUtf8(col->name, qstrnlen(col->name, sizeof col->name));
        };
        for (int c = 0; c < store::kColumnCount; ++c) {
            const QString wantedColumn = QLatin1String(store::kColumnNames[static_cast<std::size_t>(c)]);
            int found = -1;
            for (unsigned i = 0; i < count && found < 0; ++i)
                if (columnName(i).compare(wantedColumn, Qt::CaseInsensitive) == 0)
                    found = static_cast<int>(i);
            if (c == store::ColKey) {
                layout.keyColumn = found;
            } else if (found < 0) {
                missing << QStringLiteral("„%1“").arg(wantedColumn);
            } else {
                layout.valueColumns[static_cast<std::size_t>(c - 1)] = found;
            }
            if (found >= 0)
                used[static_cast<std::size_t>(found)] = true;
        }
        if (!missing.isEmpty())
            throw ReadError(ReadFailure::MissingContent,
                            QStringLiteral("In der Tabelle „%1“ fehlen die Spalten %2.")
                                .arg(layout.sourceName, missing.join(QStringLiteral(", "))));
        // Without an "ID" column the first other column serves as the key, as the key's name is free.
        if (layout.keyColumn < 0)
            for (unsigned i = 0; i < count && layout.keyColumn < 0; ++i)
                if (!used[i]) {
                    layout.keyColumn = static_cast<int>(i);
                    used[i] = true;
                }
        for (unsigned i = 0; i < count; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(out.def->columns, i));
            if (!used[i]) {
                layout.ignoredColumns << columnName(i);
            } else if (!convertible(col->col_type)) {
                throw ReadError(
                    ReadFailure::MissingContent,
                    QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ hat den Datentyp %3, der sich nicht "
                                   "als Text übernehmen lässt.")
                        .arg(columnName(i), layout.sourceName, typeName(col->col_type)));
            }
        }
    }

    std::string memoBytesToText(const unsigned char* field, int size) const {
        if (size < kMemoHeader)
            return {};
        const std::uint32_t head = u32(field);
        const std::uint32_t length = head & kMemoLengthMask;
        std::string raw;
        if (head & kMemoInline) {
            raw.assign(reinterpret_cast<const char*>(field + kMemoHeader),
                       static_cast<std::size_t>(size - kMemoHeader));
        } else if (head & kMemoSinglePage) {
            void* buf = nullptr;
            int off = 0;
            size_t len = 0;
            if (mdb_find_pg_row(mdb, static_cast<int>(u32(field + 4)), &buf, &off, &len) != 0)
                damaged(QStringLiteral("Ein langer Text verweist auf eine fehlende Seite."));
            raw.assign(static_cast<const char*>(buf) + off, std::min<std::size_t>(len, length));
        } else if ((head & 0xff000000u) == 0) {
            std::uint32_t pgRow = u32(field + 4);
            for (int chunk = 0; pgRow != 0; ++chunk) {
                void* buf = nullptr;
                int off = 0;
                size_t len = 0;
                if (chunk >= kMaxMemoChunks ||
                    mdb_find_pg_row(mdb, static_cast<int>(pgRow), &buf, &off, &len) != 0 || len <= 4 ||
                    raw.size() + (len - 4) > length)
                    damaged(
                        QStringLiteral("Ein langer Text ist unvollständig oder verweist auf sich selbst."));
                const auto* row = static_cast<const unsigned char*>(buf) + off;
                raw.append(reinterpret_cast<const char*>(row + 4), len - 4);
                pgRow = u32(row);
            }
            if (raw.size() != length)
                damaged(QStringLiteral("Ein langer Text ist kürzer als angegeben."));
        } else {
            damaged(QStringLiteral("Ein langer Text hat unbekannte Kennungen."));
        }
        return decodeText(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    }

    std::string decodeText(const unsigned char* p, std::size_t n) const {
        if (!jet3)
            return decodeJet4(p, n);
        // Jet 3 stores a code page; the library converts it (CP1252 unless MDB_JET3_CHARSET says otherwise).
        std::string out(3 * n + 16, '\0');
        const int written =
            mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(p), n, out.data(), out.size() - 1);
        out.resize(static_cast<std::size_t>(std::clamp(written, 0, static_cast<int>(out.size()))));
        out.resize(std::strlen(out.c_str()));
        return out;
    }

    // One field of the current row on the data page, as text.
    std::string fieldText(const MdbColumn* col, const MdbField& field) const {
        const auto* page = static_cast<const unsigned char*>(mdb->pg_buf);
        const std::size_t start = static_cast<std::size_t>(field.start);
        const std::size_t size = static_cast<std::size_t>(field.siz);
        auto need = [&](std::size_t bytes) {
            if (field.start < 0 || field.siz < 0 || start + std::max(size, bytes) > pageSize() ||
                size < bytes)
                damaged(QStringLiteral("Ein Feld liegt außerhalb seiner Seite."));
            return page + start;
        };
        switch (col->col_type) {
        case MDB_BYTE:
            return std::to_string(*need(1));
        case MDB_INT:
            return std::to_string(static_cast<std::int16_t>(u16(need(2))));
        case MDB_LONGINT:
            return std::to_string(static_cast<std::int32_t>(u32(need(4))));
        case MDB_FLOAT: {
            float f;
            std::memcpy(&f, need(4), 4);
            // Shortest text that reads back to the same single value: 0.1, not 0.10000000149011612.
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, f, std::chars_format::general).ptr;
            return std::string(text, end);
        }
        case MDB_DOUBLE: {
            double d;
            std::memcpy(&d, need(8), 8);
            return QString::number(d, 'g', QLocale::FloatingPointShortest).toStdString();
        }
        case MDB_MONEY: {
            const unsigned char* p = need(8);
            const std::int64_t v = static_cast<std::int64_t>(static_cast<std::uint64_t>(u32(p)) |
                                                             static_cast<std::uint64_t>(u32(p + 4)) << 32);
            const std::uint64_t mag =
                v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            std::string text = (v < 0 ? "-" : "") + std::to_string(mag / 10000);
            std::string frac = std::to_string(mag % 10000 + 10000).substr(1);
            while (!frac.empty() && frac.back() == '0')
                frac.pop_back();
            return frac.empty() ? text : text + "." + frac;
        }
        case MDB_DATETIME: {
            double d;
            std::memcpy(&d, need(8), 8);
            if (!std::isfinite(d) || std::fabs(d) > 3.0e6)
                damaged(QStringLiteral("Ein Datum liegt außerhalb jedes Kalenders."));
            // Days since 1899-12-30; the fraction is the time of day, also for days before that.
            const double days = std::trunc(d);
            const int seconds = static_cast<int>(std::lround(std::fabs(d - days) * 86400.0));
            const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days) + seconds / 86400);
            const QTime time = QTime(0, 0).addSecs(seconds % 86400);
            QString text = date.toString(Qt::ISODate);
            if (time != QTime(0, 0))
                text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
            return text.toStdString();
        }
        case MDB_NUMERIC: {
            need(17);
            char* text = mdb_numeric_to_string(mdb, field.start, col->col_scale, col->col_prec);
            std::string out = text ? text : "";
            g_free(text);
            return out;
        }
        case MDB_TEXT:
            return decodeText(need(0), size);
        case MDB_MEMO:
            return memoBytesToText(need(0), field.siz);
        default:
            return {};
        }
    }
};

JetReader::JetReader(const QString& path)
    : handle_(std::make_unique<Handle>()) {
    handle_->name = QFileInfo(path).fileName();
    const store::StoreSignature sig = store::sniffStoreFile(path);
    switch (sig.format) {
    case store::StoreFormat::Missing:
        throw ReadError(ReadFailure::CannotOpen, QStringLiteral("„%1“ kann nicht gelesen werden.").arg(path));
    case store::StoreFormat::SQLite:
    case store::StoreFormat::Unknown:
        throw ReadError(ReadFailure::NotAccess, QStringLiteral("„%1“ ist keine Access-Datenbank.").arg(path));
    case store::StoreFormat::JetDamaged:
        damaged(QStringLiteral("unbekannte Version oder zu kurz (%1 Bytes).").arg(sig.size));
    case store::StoreFormat::JetLocked:
        throw ReadError(ReadFailure::Locked, store::lockedAccessText(sig, path));
    case store::StoreFormat::Jet:
    case store::StoreFormat::Ace:
        break;
    }
    handle_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle_->mdb)
        damaged(QStringLiteral("Die Datei lässt sich nicht öffnen."));
    handle_->jet3 = handle_->mdb->f->jet_version == MDB_VER_JET3;
    if (!mdb_read_catalog(handle_->mdb, MDB_TABLE))
        damaged(QStringLiteral("Das Inhaltsverzeichnis fehlt."));
}

JetReader::~JetReader() = default;

TableLayout JetReader::layout(QuestionTable table) const {
    Handle::TableDef def;
    TableLayout layout;
    handle_->openTable(table, def, layout);
    return layout;
}

namespace {

// Calls sink with the listed columns (-1: always NULL) of every row, in stored order.
void scanRows(const JetReader::Handle& h, MdbTableDef* t, const QString& tableName,
              const std::vector<int>& columns,
              const std::function<void(std::vector<std::optional<std::string>>&)>& sink) {
    MdbHandle* mdb = h.mdb;
    const unsigned count = std::min<unsigned>(t->num_cols, t->columns->len);
    std::vector<MdbField> fields(std::max(1u, t->num_cols));
    std::vector<int> fieldOf(count, -1);
    std::vector<std::optional<std::string>> values(columns.size());
    mdb_rewind_table(t);
    // No column is bound: each row is cracked here again, which also tells NULL from "".
    while (mdb_fetch_row(t)) {
        int start = 0;
        size_t length = 0;
        if (t->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(t->cur_row) - 1, &start, &length) != 0)
            damaged(QStringLiteral("Eine Zeile der Tabelle „%1“ ist nicht auffindbar.").arg(tableName));
        const int cracked = mdb_crack_row(t, start & kOffsetMask, length, fields.data());
        if (cracked < 0 || static_cast<unsigned>(cracked) > fields.size())
            damaged(QStringLiteral("Eine Zeile der Tabelle „%1“ ist unlesbar.").arg(tableName));
        std::fill(fieldOf.begin(), fieldOf.end(), -1);
        for (int i = 0; i < cracked; ++i) {
            const int colnum = fields[static_cast<std::size_t>(i)].colnum;
            if (colnum >= 0 && static_cast<unsigned>(colnum) < count)
                fieldOf[static_cast<std::size_t>(colnum)] = i;
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int column = columns[c];
            values[c].reset();
            if (column < 0 || static_cast<unsigned>(column) >= count ||
                fieldOf[static_cast<std::size_t>(column)] < 0)
                continue;
            const MdbField& f = fields[static_cast<std::size_t>(fieldOf[static_cast<std::size_t>(column)])];
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, static_cast<guint>(column)));
            // A yes/no column keeps its value in the null mask: set means true (stored as -1).
            if (col->col_type == MDB_BOOL)
                values[c] = std::string(f.is_null ? "0" : "-1");
            else if (!f.is_null)
                values[c] = h.fieldText(col, f);
        }
        sink(values);
    }
}

} // namespace

void JetReader::readRows(QuestionTable table, const std::function<void(const JetRow&)>& sink) const {
    Handle::TableDef def;
    TableLayout layout;
    handle_->openTable(table, def, layout);
    std::vector<int> columns{layout.keyColumn};
    columns.insert(columns.end(), layout.valueColumns.begin(), layout.valueColumns.end());
    JetRow row;
    scanRows(*handle_, def.def, layout.sourceName, columns,
             [&](std::vector<std::optional<std::string>>& values) {
                 row.key = std::move(values[0]);
                 for (std::size_t c = 0; c < row.values.size(); ++c)
                     row.values[c] = std::move(values[c + 1]);
                 sink(row);
             });
}

std::vector<std::vector<std::optional<std::string>>> JetReader::readTable(const QString& name,
                                                                          QStringList* columnNames) const {
    MdbCatalogEntry* entry = handle_->findTable(name);
    if (!entry)
        throw ReadError(ReadFailure::MissingContent, QStringLiteral("Die Tabelle „%1“ fehlt.").arg(name));
    Handle::TableDef def;
    def.def = mdb_read_table(entry);
    if (!def.def || !mdb_read_columns(def.def) || !def.def->columns)
        damaged(QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden.").arg(name));
    std::vector<int> columns;
    for (unsigned i = 0; i < std::min<unsigned>(def.def->num_cols, def.def->columns->len); ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def.def->columns, i));
        if (columnNames)
            *columnNames << QString::fromUtf8(col->name, qstrnlen(col->name, sizeof col->name));
        columns.push_back(convertible(col->col_type) ? static_cast<int>(i) : -1);
    }
    std::vector<std::vector<std::optional<std::string>>> rows;
    scanRows(*handle_, def.def, name, columns,
             [&](std::vector<std::optional<std::string>>& values) { rows.push_back(values); });
    return rows;
}

} // namespace wortava::jet
