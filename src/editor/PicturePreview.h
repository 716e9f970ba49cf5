// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace wortava {

class AppContext;
class PictureBox;
class PictureRequest;

// The editor's view of a spelling question's picture: the box shows what the quiz's picture box would
// show for the name in "Bildname" (or the placeholder, with a line saying why), and "Bild wählen …"
// copies a picture file into bilder/ and fills in its name. Pictures are drawn off the window's thread.
class PicturePreview : public QObject {
    Q_OBJECT
public:
    // The box's size: the quiz's box (193 x 233 px) scaled to the room right of the table options.
    static constexpr int kWidthPx = 120;
    static constexpr int kHeightPx = 145;

    PicturePreview(AppContext& context, QWidget* window, QLineEdit* nameBox);
    ~PicturePreview() override;

    PictureBox* imgvorschau;
    QLabel* lblvorschau;
    QPushButton* cmdbild;

    // Active on a record of the spelling table; elsewhere all three are disabled and empty.
    void setActive(bool active);
    // Draws again what the name box names now, also when the name did not change (a moved record).
    void refresh();

    // Seams: the file dialog, and whether the name box may be changed now (the editor tells the
    // teacher why not, then answers false).
    std::function<QString(QWidget* parent)> chooseFile;
    std::function<bool()> mayChangeName;

    // The clean file name a chosen picture is copied under: lower case, umlauts spelt out, no blanks.
    static QString cleanBaseName(const QString& baseName);

signals:
    // A picture request has been answered and is shown (for tests).
    void shown();

private:
    void requestName();
    void request(const QString& path, const QString& line, bool placeholder);
    void show(const QImage& image, const QString& line);
    void onChoose();
    QString pictureFolder() const;

    AppContext& context_;
    QWidget* window_;
    QLineEdit* nameBox_;
    bool active_ = false;
    QString requested_; // the name last drawn for
    std::unique_ptr<PictureRequest> request_;
    QTimer typing_;
};

} // namespace wortava
