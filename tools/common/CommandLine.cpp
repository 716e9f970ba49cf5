// SPDX-License-Identifier: EUPL-1.2
#include "CommandLine.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace wortava::cli {

namespace {

// The few texts QCommandLineParser writes itself; the tools ship no translation files.
class ParserTexts final : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Options:", QStringLiteral("Optionen:")},
            {"Arguments:", QStringLiteral("Argumente:")},
            {"[options]", QStringLiteral("[Optionen]")},
            {"Usage: %1", QStringLiteral("Aufruf: %1")},
            {"Unknown option '%1'.", QStringLiteral("unbekannte Option „%1“.")},
            {"Unknown options: %1.", QStringLiteral("unbekannte Optionen: %1.")},
            {"Missing value after '%1'.", QStringLiteral("nach „%1“ fehlt die Angabe.")},
            {"Unexpected value after '%1'.", QStringLiteral("„%1“ nimmt keine Angabe.")},
        };
        return texts.value(QByteArray(source));
    }
};

void print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

void installGermanParserTexts() {
    static ParserTexts* texts = nullptr;
    if (texts || !QCoreApplication::instance())
        return;
    // Qt's own messages (image and XML readers, files) in German, as the program has them; installed
    // first, so the parser texts above, searched before it, keep their wording.
    auto* qtGerman = new QTranslator; // lives as long as the process
    if (qtGerman->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtGerman);
    else
        delete qtGerman;
    texts = new ParserTexts; // lives as long as the process
    QCoreApplication::installTranslator(texts);
}

CommandLine::CommandLine(const QString& name, const QString& synopsis, int usageExit)
    : name_(name)
    , synopsis_(synopsis)
    , usageExit_(usageExit)
    , help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Zeigt diese Hilfe."))
    , version_(QStringLiteral("version"), QStringLiteral("Zeigt die Version.")) {
    installGermanParserTexts();
    parser_.addOption(help_);
    parser_.addOption(version_);
}

QString CommandLine::helpText() const {
    // Qt's own first line names the program by its full path and lists no forms; ours replaces it.
    QString qt = parser_.helpText();
    qt.remove(0, qt.indexOf(QLatin1Char('\n')) + 1);
    QString text;
    const QStringList forms = synopsis_.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < forms.size(); ++i)
        text += (i == 0 ? QStringLiteral("Aufruf: ") : QStringLiteral("        ")) + name_ +
                QLatin1Char(' ') + forms[i] + QLatin1Char('\n');
    text += qt;
    if (!epilogue_.isEmpty())
        text += QLatin1Char('\n') + epilogue_ + QLatin1Char('\n');
    return text;
}

int CommandLine::usageError(const QString& reason) const {
    print(stderr, QStringLiteral("%1: Fehler: %2").arg(name_, reason));
    print(stderr, helpText());
    return usageExit_;
}

std::optional<int> CommandLine::parse(const QStringList& arguments) {
    if (!parser_.parse(arguments))
        return usageError(parser_.errorText());
    if (parser_.isSet(help_)) {
        print(stdout, helpText());
        return 0;
    }
    if (parser_.isSet(version_)) {
        print(stdout, QStringLiteral("%1 %2").arg(name_, QStringLiteral(WORTAVA_VERSION)));
        return 0;
    }
    return std::nullopt;
}

} // namespace wortava::cli
