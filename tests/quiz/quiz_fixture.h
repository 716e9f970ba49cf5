// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include "ScriptedMessageBoxes.h"
#include "ScriptedRandomSource.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/random/RandomSource.h"
#include "questiondb.h"
#include "quiz/QuizScreen.h"
#include "quiz/model/OffThread.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quiztest {

// Stands in for the menu, which hands the pupil's name in its box to the quiz it opens.
class FakeMenu : public wortava::Screen {
public:
    explicit FakeMenu(wortava::AppContext& context)
        : Screen(context, wortava::ScreenId::Menu) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtname"));
    }
    QLineEdit* name() { return findChild<QLineEdit*>(QStringLiteral("txtname")); }
};

// Hands out the test's prepared draws to every screen that asks for a random source.
class SharedDraws final : public wortava::RandomSource {
public:
    explicit SharedDraws(std::shared_ptr<wortava::ScriptedRandomSource> s)
        : s_(std::move(s)) {}
    void seedFromTimeOfDay() override { s_->seedFromTimeOfDay(); }
    float next() override { return s_->next(); }

private:
    std::shared_ptr<wortava::ScriptedRandomSource> s_;
};

inline const wortava::quiz::QuizVariant& variantFor(wortava::ScreenId id) {
    using namespace wortava::quiz;
    return id == wortava::ScreenId::Rechtschr ? kSpelling
           : id == wortava::ScreenId::Gramm   ? kGrammar
                                              : kTenses;
}

class QuizFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace wortava;
        ASSERT_TRUE(programDir.isValid() && workDir.isValid() && dataHome.isValid());
        // Rounds kept for later go to the pupil's data folder: the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QDir(programDir.path()).mkpath(QStringLiteral("auswertung"));
        QDir(programDir.path()).mkpath(QStringLiteral("bilder"));
        context.setMessageBoxes(&boxes);
        context.makeRandom = [d = draws] { return std::make_unique<SharedDraws>(d); };
        context.programFolder = programDir.path();
        context.workingFolder = workDir.path();
        context.screens.setFactory(ScreenId::Menu, [](wortava::AppContext& c) { return new FakeMenu(c); });
        for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten})
            context.screens.setFactory(
                id, [id](wortava::AppContext& c) { return new quiz::QuizScreen(c, variantFor(id)); });
        menu = new FakeMenu(context);
    }

    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<wortava::Screen*>(w))
                s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wortava::quiz::OffThread::waitForDetached();
    }

    // Opens a quiz from the menu as the menu does, with `name` in its name box.
    wortava::quiz::QuizScreen* openQuiz(wortava::ScreenId id, const QString& name = QStringLiteral("Gast")) {
        menu->name()->setText(name);
        auto* screen = static_cast<wortava::quiz::QuizScreen*>(
            wortava::screenSwitch(menu, id, wortava::ScreenArguments{menu->name()->text()}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen;
    }

    QString resultsFile(const QString& name) const {
        return QDir(programDir.path()).filePath("auswertung/" + name);
    }

    QTemporaryDir programDir, workDir, dataHome;
    wortava::ScriptedMessageBoxes boxes;
    std::shared_ptr<wortava::ScriptedRandomSource> draws = std::make_shared<wortava::ScriptedRandomSource>();
    FakeMenu* menu = nullptr;
    // Last, so the screens it still holds go before the fakes they use.
    wortava::AppContext context;
};

} // namespace quiztest
