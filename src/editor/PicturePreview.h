// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QFileDialog;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace wortava::pictures {
class PictureSlot;
} // namespace wortava::pictures

namespace wortava {

class AppContext;
class EditorModel;
class PictureBox;

// The editor's view of a spelling question's picture: the box shows what the quiz's picture box would
// show for the name in "Bildname" (or the placeholder, with a line saying why), and "Bild wählen …"
// checks a picture file, copies it into bilder/ (a photo much larger than the box as a reduced copy)
// and fills in its name. Pictures are drawn off the window's thread.
class PicturePreview : public QObject {
    Q_OBJECT
public:
    // The box's size: the quiz's box (193 x 233 px) scaled to the room right of the table options.
    static constexpr int kWidthPx = 120;
    static constexpr int kHeightPx = 145;
    // The quiz's picture box, whose view the preview shows.
    static constexpr int kQuizBoxWidth = 193;
    static constexpr int kQuizBoxHeight = 233;
    // A photo is stored reduced to fit this, twice the quiz's box: sharp on a display at scale 2.
    static constexpr int kStoredWidth = 2 * kQuizBoxWidth;
    static constexpr int kStoredHeight = 2 * kQuizBoxHeight;

    PicturePreview(AppContext& context, QWidget* window, QLineEdit* nameBox);
    ~PicturePreview() override;

    PictureBox* imgvorschau;
    QLabel* lblvorschau;
    QPushButton* cmdbild;

    // Active on a record of the spelling table; elsewhere all three are disabled and empty, the line
    // saying why (`inactiveLine`, else that only the spelling table has pictures).
    void setActive(bool active, const QString& inactiveLine = {});
    // Draws again what the name box names now, also when the name did not change (a moved record).
    void refresh();

    // Seams: the file dialog, and whether the name box may be changed now (the editor tells the
    // teacher why not, then answers false).
    std::function<QString(QWidget* parent)> chooseFile;
    std::function<bool()> mayChangeName;
    // Counts the other questions that use a picture and keeps the copies of this visit; may be null.
    EditorModel* model = nullptr;

    // The dialog "Bild wählen …" opens: in the pictures folder (else home) the first time in this run,
    // then where a picture was last chosen; with a preview of the selected file.
    static QFileDialog* makeFileDialog(QWidget* parent);

    // The clean file name a chosen picture is copied under: lower case, umlauts spelt out, no blanks.
    static QString cleanBaseName(const QString& baseName);

signals:
    // A picture request has been answered and is shown (for tests).
    void shown();

private:
    void requestName();
    void request(const QString& path, const QString& line);
    void show(const QImage& image, const QString& line, bool metafile);
    void setLine(const QString& text);
    void onChoose();
    // Copies (or reduces into) `target`; a German reason on failure, nothing changed then.
    QString copyPicture(const QString& chosen, const QString& target, const QImage& reduced);
    QString pictureFolder() const;

    AppContext& context_;
    QWidget* window_;
    QLineEdit* nameBox_;
    bool active_ = false;
    QString requested_;  // the name last drawn for
    QString copiedName_; // the name "Bild wählen …" filled in, and what its line adds
    QString copiedNote_;
    QString line_;          // what the line under the box says of the picture asked for
    bool metafile_ = false; // the picture asked for is a metafile: the quiz shows it unscaled
    std::unique_ptr<pictures::PictureSlot> slot_;
    QTimer typing_;
};

} // namespace wortava
