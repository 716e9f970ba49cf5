// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace wortava {

// KeepBothReplaceCancel: "Beide behalten", "Ersetzen", "Abbrechen" (a file of that name is there already).
enum class MessageButtons { Ok, OkCancel, YesNo, KeepBothReplaceCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, KeepBoth, Replace };

// Every message box of the program goes through this, so tests can script the answers.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal, no icon; an empty caption becomes the application title "Wortava".
    virtual MessageAnswer show(QWidget* parent, const QString& text, const QString& caption = {},
                               MessageButtons buttons = MessageButtons::Ok) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    MessageAnswer show(QWidget* parent, const QString& text, const QString& caption,
                       MessageButtons buttons) override;
};

inline const QString kApplicationTitle = QStringLiteral("Wortava");

} // namespace wortava
