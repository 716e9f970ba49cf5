// SPDX-License-Identifier: EUPL-1.2
// The baseline of the GUI benchmark (bench/gui/run): a bare Qt Widgets program with the same
// windows, controls and boxes at the same places as wortava's menu and grammar quiz, doing nothing
// but switching windows, showing message boxes and changing captions. It reads no database and
// writes no file, so "ours/baseline" is what wortava adds to the toolkit's own work.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int kAnswers = 19;

QRect twips(int x, int y, int w, int h) {
    return {x / 15, y / 15, w / 15, h / 15};
}

QWidget* openMenu();

QWidget* openQuiz() {
    auto* quiz = new QWidget;
    quiz->setAttribute(Qt::WA_DeleteOnClose);
    quiz->setFixedSize(10515 / 15, 8190 / 15);
    auto* question = new QLabel(quiz);
    question->setGeometry(twips(2160, 1440, 2895, 525));
    QPushButton* answers[2];
    for (int i = 0; i < 2; ++i) {
        answers[i] = new QPushButton(quiz);
        answers[i]->setGeometry(i == 0 ? twips(960, 2520, 2055, 495) : twips(4080, 2520, 2055, 495));
    }
    auto* count = new int(0);
    QObject::connect(quiz, &QObject::destroyed, [count] { delete count; });
    const auto ask = [=] {
        quiz->setWindowTitle(QStringLiteral("Grammatik Frage %1").arg(*count + 1));
        question->setText(QStringLiteral("Welcher Artikel passt zu Frage %1?").arg(*count + 1));
        answers[0]->setText(*count % 2 ? QStringLiteral("der") : QStringLiteral("die"));
        answers[1]->setText(*count % 2 ? QStringLiteral("die") : QStringLiteral("der"));
    };
    ask();
    for (QPushButton* b : answers)
        QObject::connect(b, &QPushButton::clicked, quiz, [=] {
            QMessageBox::information(quiz, QStringLiteral("Wortava"), QStringLiteral("Richtig!"));
            if (++*count < kAnswers) {
                ask();
                return;
            }
            if (QMessageBox::question(quiz, QStringLiteral("Wortava"), QStringLiteral("Noch einmal?")) ==
                QMessageBox::Yes) {
                *count = 0;
                ask();
                return;
            }
            QWidget* menu = openMenu();
            menu->activateWindow();
            quiz->close();
        });
    quiz->show();
    return quiz;
}

QWidget* openMenu() {
    auto* menu = new QWidget;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setWindowTitle(QStringLiteral("Menuauswahl"));
    menu->resize(10035 / 15, 8025 / 15);
    auto* name = new QLineEdit(menu);
    name->setGeometry(twips(3720, 2760, 2415, 285));
    auto* password = new QLineEdit(menu);
    password->setGeometry(twips(3720, 3240, 2415, 285));
    password->setEchoMode(QLineEdit::Password);
    password->hide();
    auto* gramm = new QPushButton(QStringLiteral("Grammatik"), menu);
    gramm->setGeometry(twips(3960, 5280, 1935, 495));
    QObject::connect(name, &QLineEdit::textChanged, password, [password](const QString& text) {
        password->setVisible(text == QLatin1String("Schulleiterin"));
    });
    QObject::connect(gramm, &QPushButton::clicked, menu, [menu] {
        QWidget* quiz = openQuiz();
        quiz->activateWindow();
        menu->close();
    });
    menu->show();
    name->setFocus();
    return menu;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    openMenu();
    return QApplication::exec();
}
