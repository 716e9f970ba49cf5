// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "platform/Screens.h"
#include "shell/PasswordCheck.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QStyle;

namespace wortava {

class AccessSettings;
class Label;

// The main menu: the pupil's name, the three quiz topics and, behind the access name and
// password, the editor button.
class MenuScreen : public Screen {
    Q_OBJECT
public:
    // Without settings (nullptr) the editor stays locked.
    MenuScreen(AppContext& context, std::shared_ptr<const AccessSettings> access);
    ~MenuScreen() override;

    // The three states of Label2, txtkennwort and cmddb, once the password shown is checked.
    enum class AccessState { Hidden, Locked, Unlocked };
    AccessState accessState() const;
    // Replaces the check of the typed password (tests hold it with a latch).
    void setPasswordMatcher(PasswordCheck::Matcher match);

    Label* lbltitel;
    Label* lblbeschr2;
    Label* lblbeschr;
    Label* Label1;
    QLineEdit* txtname;
    Label* Label2;
    QLineEdit* txtkennwort;
    QPushButton* cmdrechtschr;
    QPushButton* cmdgramm;
    QPushButton* cmdzeiten;
    QPushButton* cmddb;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onNameChanged();
    void onPasswordChanged();
    void openQuiz(ScreenId target);
    void onEditorClicked();
    void showAccessControls(bool shown);

    std::shared_ptr<const AccessSettings> access_;
    // The password is hashed off the key handler; input that could reach cmddb waits for it.
    PasswordCheck* passwordCheck_ = nullptr;
    bool lockReasonShown_ = false;
    // Owned here: QWidget::setStyle does not take ownership.
    std::unique_ptr<QStyle> passwordStyle_;
};

} // namespace wortava
