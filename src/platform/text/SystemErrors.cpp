// SPDX-License-Identifier: EUPL-1.2
#include "platform/text/SystemErrors.h"

#include <QFileDevice>
#include <cerrno>

namespace wortava {

QString systemErrorText(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("Die Datei oder der Ordner existiert nicht");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung");
    case ENOSPC:
        return QStringLiteral("Kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent des Kontos ist ausgeschöpft");
    case EROFS:
        return QStringLiteral("Der Datenträger ist nur lesbar eingebunden");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner");
    case EEXIST:
        return QStringLiteral("Die Datei gibt es schon");
    case ENOTEMPTY:
        return QStringLiteral("Der Ordner ist nicht leer");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei ist gerade belegt");
    case EAGAIN:
        return QStringLiteral("Vorübergehend nicht verfügbar");
    case EINTR:
        return QStringLiteral("Unterbrochen");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler (Datenträger oder Verbindung gestört)");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang");
    case ELOOP:
        return QStringLiteral("Zu viele Verknüpfungen hintereinander");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele offene Dateien");
    case ENOMEM:
        return QStringLiteral("Nicht genug Arbeitsspeicher");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß");
    case EXDEV:
        return QStringLiteral("Über die Grenze eines Datenträgers hinweg nicht möglich");
    case EINVAL:
        return QStringLiteral("Ungültige Angabe");
    case ETIMEDOUT:
        return QStringLiteral("Die Verbindung hat zu lange nicht geantwortet");
    case ESTALE:
        return QStringLiteral("Die Verbindung zur Netzwerkfreigabe ist veraltet");
    case ECONNREFUSED:
        return QStringLiteral("Die Verbindung wurde abgelehnt");
    case ECONNRESET:
    case ECONNABORTED:
        return QStringLiteral("Die Verbindung wurde unterbrochen");
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("Der Server ist nicht erreichbar");
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("Das Netz ist nicht erreichbar");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Das Gerät gibt es nicht");
    case EOPNOTSUPP:
        return QStringLiteral("Das Dateisystem kann das nicht");
    default:
        return QStringLiteral("Systemfehler Nr. %1").arg(code);
    }
}

QString fileErrorText(const QFileDevice& file, int code) {
    if (code != 0)
        return systemErrorText(code);
    switch (file.error()) {
    case QFileDevice::NoError:
        return QStringLiteral("Kein Fehler");
    case QFileDevice::ReadError:
        return QStringLiteral("Die Datei kann nicht gelesen werden");
    case QFileDevice::WriteError:
        return QStringLiteral("Die Datei kann nicht geschrieben werden");
    case QFileDevice::OpenError:
        return QStringLiteral("Die Datei kann nicht geöffnet werden");
    case QFileDevice::ResizeError:
        return QStringLiteral("Die Größe der Datei kann nicht geändert werden");
    case QFileDevice::PermissionsError:
        return QStringLiteral("Keine Berechtigung");
    case QFileDevice::RenameError:
        return QStringLiteral("Die Datei kann nicht umbenannt werden");
    case QFileDevice::RemoveError:
        return QStringLiteral("Die Datei kann nicht gelöscht werden");
    case QFileDevice::CopyError:
        return QStringLiteral("Die Datei kann nicht kopiert werden");
    default:
        return QStringLiteral("Die Datei kann nicht verwendet werden");
    }
}

} // namespace wortava
