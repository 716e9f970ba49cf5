// SPDX-License-Identifier: EUPL-1.2
// Writes to a question database without end, reporting each committed change on stdout, until
// the test that started it kills it. Usage: editor_kill_writer <db1.mdb> <tag>
#include "store/RecordCursor.h"
#include "store/StoreError.h"

#include <QObject>
#include <QVariant>
#include <array>
#include <cstdio>
#include <unistd.h>

namespace {

// A line of at most PIPE_BUF bytes reaches the pipe whole, even when the process dies next.
void report(const QByteArray& line) {
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), static_cast<size_t>(out.size())) != out.size())
        _exit(3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    using namespace wortava::store;
    const QString tag = QString::fromLocal8Bit(argv[2]);
    // Plain objects stand in for the editor's boxes: the cursor needs only their properties.
    std::array<QObject, 5> boxes;
    const char* columns[] = {"Frage", "falsche Antwort", "richtige Antwort", "Schwierigkeitsgrad", "Bild"};
    RecordCursor cursor;
    for (int i = 0; i < 5; ++i)
        cursor.bind(QString::fromLatin1(columns[i]), &boxes[static_cast<std::size_t>(i)]);
    const auto typeAll = [&boxes](const QString& text) {
        for (QObject& box : boxes) {
            box.setProperty("text", text);
            box.setProperty("modified", true);
        }
    };
    try {
        cursor.open(QString::fromLocal8Bit(argv[1]), OpenMode::ReadWrite, QuestionTable::Grammatik);
        for (int i = 0;; ++i) {
            const QString text = QStringLiteral("%1-%2").arg(tag).arg(i);
            cursor.addNew();
            typeAll(text);
            cursor.commitPending();
            cursor.moveLast();
            const QByteArray id = cursor.fields(0).value_or(QString()).toLatin1();
            report("i " + id + ' ' + text.toUtf8());
            if (i % 3 == 1) {
                typeAll(text + QLatin1Char('*'));
                cursor.commitPending();
                report("u " + id + ' ' + (text + QLatin1Char('*')).toUtf8());
            }
            if (i % 4 == 2) {
                cursor.deleteCurrent();
                report("d " + id);
                cursor.moveLast();
            }
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
