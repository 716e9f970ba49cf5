// SPDX-License-Identifier: EUPL-1.2
#include "CommandLine.h"
#include "TerminalInput.h"

#include "platform/access/AccessSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QStringDecoder>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace wortava;

namespace {

void say(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
}

constexpr int kExitUsage = 2;

int fail(const QString& text) {
    say(stderr, QStringLiteral("wortava-access: ") + text);
    return 1;
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    const bool ok = !decoder.hasError();
    // The decoded copy held the password too.
    if (!text.isEmpty())
        text.fill(QChar(0));
    return ok;
}

// The name stays as it is unless a new one is given; an unusable one falls back to the default.
QString currentName(const QString& path) {
    if (!AccessSettings::fileHoldsAccess(path))
        return kDefaultAccessName;
    const QVariant v = QSettings(path, QSettings::IniFormat).value(QStringLiteral("AccessName"));
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
        return v.toString();
    return kDefaultAccessName;
}

// What the menu would do with this password for this account, without writing a first start's file.
int check(const AccessSettings::Files& files, const std::optional<QString>& name) {
    if (!passwordhash::initialize())
        return fail(QStringLiteral("libsodium lässt sich nicht starten."));
    const AccessSettings access = AccessSettings::load(files, AccessSettings::FirstStart::OnlyInMemory);
    QByteArray password;
    const ReadResult read = readPasswordLine("Kennwort: ", password);
    const bool match = read == ReadResult::Ok && (!name || access.matchesName(*name)) &&
                       access.matchesPasswordUtf8(password);
    passwordhash::wipe(password);
    if (!access.lockReason().isEmpty())
        say(stderr, access.lockReason());
    if (!match) {
        say(stdout, QStringLiteral("Passt nicht: Der Datenbankeditor bleibt gesperrt."));
        return 1;
    }
    const QString from = access.origin() == AccessSettings::Origin::FirstStart
                             ? QStringLiteral("die Vorgabe des ersten Starts")
                             : access.fileName();
    say(stdout, QStringLiteral("Passt: gibt den Datenbankeditor frei (Zugang aus %1).").arg(from));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wortava-access"));

    cli::CommandLine cl(QStringLiteral("wortava-access"),
                        QStringLiteral("[--system] [--name NAME]\n--check [--name NAME]"), kExitUsage);
    QCommandLineParser& parser = cl.parser();
    parser.setApplicationDescription(QStringLiteral(
        "Setzt den Zugangsnamen und das Kennwort, die in Wortava den Datenbankeditor freigeben.\n"
        "Das Kennwort wird zweimal ohne Echo abgefragt, oder einmal von der Standardeingabe\n"
        "gelesen, wenn diese kein Terminal ist. Gespeichert wird nur ein gesalzener Hash."));
    const QCommandLineOption systemOption(
        QStringLiteral("system"),
        QStringLiteral("Schreibt die systemweite Datei, die für alle Konten gilt (braucht Root-Rechte)."));
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Neuer Zugangsname (sonst bleibt der bisherige)."),
                                        QStringLiteral("NAME"));
    // For tests: other places for the two files.
    QCommandLineOption userFileOption(QStringLiteral("user-file"), QString(), QStringLiteral("path"));
    userFileOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption systemFileOption(QStringLiteral("system-file"), QString(), QStringLiteral("path"));
    systemFileOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption checkOption(
        QStringLiteral("check"),
        QStringLiteral("Schreibt nichts, prüft nur: Gibt das Kennwort (und mit --name der Name) in Wortava "
                       "für dieses Konto den Datenbankeditor frei?"));
    parser.addOptions({systemOption, nameOption, checkOption, userFileOption, systemFileOption});
    cl.setEpilogue(
        QStringLiteral("Rückgabewerte: 0 geschrieben (mit --check: passt), 1 Fehler (passt nicht),\n"
                       "2 falscher Aufruf."));
    if (const std::optional<int> done = cl.parse(QCoreApplication::arguments()))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return cl.usageError(
            QStringLiteral("unerwartetes Argument \"%1\"").arg(parser.positionalArguments()[0]));

    AccessSettings::Files files = AccessSettings::Files::standard();
    if (parser.isSet(userFileOption))
        files.user = parser.value(userFileOption);
    if (parser.isSet(systemFileOption)) {
        files.system = parser.value(systemFileOption);
        // A test's own folder belongs to whoever runs it.
        files.systemOwner = ::getuid();
    }
    const bool system = parser.isSet(systemOption);
    if (parser.isSet(checkOption) && system)
        return cl.usageError(QStringLiteral("--check und --system schließen sich aus"));
    if (parser.isSet(checkOption))
        return check(files,
                     parser.isSet(nameOption) ? std::optional(parser.value(nameOption)) : std::nullopt);
    // Without root the write fails deep inside with a bare path; say what is needed instead.
    if (system && !parser.isSet(systemFileOption) && ::geteuid() != 0)
        return fail(QStringLiteral("Die systemweite Datei %1 kann nur root schreiben; für --system sind "
                                   "Root-Rechte nötig: sudo wortava-access --system")
                        .arg(files.system));
    const QString target = system ? files.system : files.user;
    if (target.isEmpty())
        return fail(QStringLiteral("Kein Ort für die Einstellungen gefunden."));

    const QString name = parser.isSet(nameOption) ? parser.value(nameOption) : currentName(target);
    if (name.isEmpty())
        return fail(QStringLiteral("Der Zugangsname darf nicht leer sein."));

    if (!passwordhash::initialize())
        return fail(QStringLiteral("libsodium lässt sich nicht starten."));

    QByteArray password;
    QByteArray again;
    auto wipeBoth = [&] {
        passwordhash::wipe(password);
        passwordhash::wipe(again);
    };
    const bool terminal = standardInputIsTerminal();
    ReadResult read = readPasswordLine("Neues Kennwort: ", password);
    if (read == ReadResult::Ok && terminal)
        read = readPasswordLine("Kennwort wiederholen: ", again);
    switch (read) {
    case ReadResult::Ok:
        break;
    case ReadResult::Empty:
        wipeBoth();
        return fail(QStringLiteral("Ein leeres Kennwort wird nicht angenommen."));
    case ReadResult::TooLong:
        wipeBoth();
        return fail(QStringLiteral("Das Kennwort ist länger als %1 Bytes.").arg(kMaxPasswordBytes));
    case ReadResult::Failed:
        wipeBoth();
        return fail(QStringLiteral("Das Kennwort konnte nicht gelesen werden."));
    }
    if (terminal && !passwordhash::equal(password, again)) {
        wipeBoth();
        return fail(QStringLiteral("Die beiden Eingaben stimmen nicht überein; nichts geändert."));
    }
    passwordhash::wipe(again);
    // The menu hashes the UTF-8 of what is typed; other bytes could never be typed there.
    if (!isUtf8(password)) {
        wipeBoth();
        return fail(QStringLiteral("Das Kennwort ist kein gültiges UTF-8."));
    }

    const AccessSettings access = AccessSettings::create(name, password);
    QString error;
    if (!access.writeFile(target, !system, &error)) {
        wipeBoth();
        return fail(error);
    }
    const AccessSettings check = AccessSettings::readFile(target);
    const bool verified = check.matchesName(name) && check.matchesPasswordUtf8(password);
    wipeBoth();
    if (!verified)
        return fail(QStringLiteral("%1 wurde geschrieben, lässt sich aber nicht wieder lesen.").arg(target));

    say(stdout, QStringLiteral("Zugang für \"%1\" geschrieben: %2").arg(name, target));
    if (system)
        if (const QString why = AccessSettings::untrustedSystemFile(target, 0); !why.isEmpty())
            say(stderr, QStringLiteral("Hinweis: %1").arg(why));
    if (!system && AccessSettings::systemFilePresent(files.system))
        say(stderr, QStringLiteral("Hinweis: Die systemweite Datei %1 gilt vor dieser; Wortava liest diese "
                                   "nicht, solange es jene gibt.")
                        .arg(files.system));
    return 0;
}
