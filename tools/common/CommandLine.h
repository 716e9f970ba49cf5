// SPDX-License-Identifier: EUPL-1.2
// The command-line tools' common argument handling: German texts, --help, --version and one exit
// code for a wrong call, so every tool answers the same way.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace wortava::cli {

class CommandLine {
public:
    // name is the tool's name as users type it; synopsis its "Aufruf:" lines without that word;
    // usageExit the exit code of a wrong call (the tools' docs fix it).
    CommandLine(const QString& name, const QString& synopsis, int usageExit);

    QCommandLineParser& parser() { return parser_; }

    // Text after the options in --help (exit codes, examples).
    void setEpilogue(const QString& text) { epilogue_ = text; }

    // Parses arguments (with the program name first). Returns the exit code when the tool should end
    // now: 0 after --help or --version (printed on standard output), usageExit after a wrong call
    // (reason and help on standard error).
    std::optional<int> parse(const QStringList& arguments);

    // A wrong call found after parsing: prints "name: Fehler: reason" and the help on standard error.
    int usageError(const QString& reason) const;

    QString helpText() const;

private:
    QCommandLineParser parser_;
    QString name_;
    QString synopsis_;
    QString epilogue_;
    int usageExit_;
    QCommandLineOption help_;
    QCommandLineOption version_;
};

// Installs German texts for the parser's own headings and messages. Needs the application object;
// CommandLine calls it itself.
void installGermanParserTexts();

} // namespace wortava::cli
