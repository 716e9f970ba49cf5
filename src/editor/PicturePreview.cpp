// SPDX-License-Identifier: EUPL-1.2
#include "editor/PicturePreview.h"
#include "platform/text/SystemErrors.h"

#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "platform/wmf/PictureLookup.h"
#include "platform/wmf/PictureRequest.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <cerrno>

namespace wortava {

namespace {

// The quiz's picture box, whose view the preview shows.
constexpr int kQuizBoxWidth = 193;
constexpr int kQuizBoxHeight = 233;
// A picture file a teacher copies in; the renderer's own caps are far above any real picture anyway.
constexpr qint64 kMaxCopyBytes = 64 * 1024 * 1024;
const QString kCaption = QStringLiteral("Bild wählen");

QString chooseWithDialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, kCaption, QString(),
        QStringLiteral("Bilder (*.wmf *.svg *.png *.jpg *.jpeg *.WMF *.SVG *.PNG *.JPG *.JPEG)"));
}

} // namespace

PicturePreview::PicturePreview(AppContext& context, QWidget* window, QLineEdit* nameBox)
    : QObject(window)
    , chooseFile(chooseWithDialog)
    , context_(context)
    , window_(window)
    , nameBox_(nameBox) {
    // In the room right of the table options, below nothing and above nothing of the editor's own.
    imgvorschau = new PictureBox(window, QStringLiteral("imgvorschau"),
                                 twipsRect(8700, 3480, kWidthPx * 15, kHeightPx * 15),
                                 systemColor(SystemColor::InfoBackground));
    imgvorschau->setAccessibleName(QStringLiteral("Vorschau des Bildes"));
    imgvorschau->setFocusPolicy(Qt::NoFocus); // nothing to do there; the tab order stays the layout's
    auto* line =
        new Label(window, QStringLiteral("lblvorschau"), QString(), twipsRect(8700, 5700, 1800, 510));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblvorschau = line;
    cmdbild = makeButton(window, QStringLiteral("cmdbild"), QStringLiteral("Bild wählen …"),
                         twipsRect(8700, 6240, 1800, 375));
    connect(cmdbild, &QPushButton::clicked, this, &PicturePreview::onChoose);

    // Every keystroke counts, but a burst of them asks for one picture.
    typing_.setSingleShot(true);
    typing_.setInterval(120);
    connect(&typing_, &QTimer::timeout, this, [this] {
        if (active_ && nameBox_->text() != requested_)
            requestName();
    });
    connect(nameBox_, &QLineEdit::textChanged, this, [this] { typing_.start(); });
    setActive(false);
}

PicturePreview::~PicturePreview() {
    if (request_)
        request_->cancel();
}

QString PicturePreview::pictureFolder() const {
    return QDir(context_.programFolder).filePath(QStringLiteral("bilder"));
}

void PicturePreview::setActive(bool active) {
    active_ = active;
    imgvorschau->setEnabled(active);
    lblvorschau->setEnabled(active);
    cmdbild->setEnabled(active);
    if (!active) {
        typing_.stop();
        if (request_) {
            request_->cancel();
            request_.reset();
        }
        requested_.clear();
        imgvorschau->clearPicture();
        lblvorschau->setText(QStringLiteral("Bilder gibt es nur in der Rechtschreibungstabelle."));
    }
}

void PicturePreview::refresh() {
    if (active_)
        requestName();
}

void PicturePreview::requestName() {
    typing_.stop();
    const QString name = nameBox_->text();
    requested_ = name;
    const PictureFile file = findQuestionPicture(pictureFolder(), name);
    if (!file.found)
        request(QDir(pictureFolder()).filePath(QStringLiteral("unbenannt.bmp")), missingPictureReason(name),
                true);
    else
        request(file.path, file.shown, false);
}

// A failed question picture brings the placeholder, as in the quiz; a failed placeholder an empty box.
void PicturePreview::request(const QString& path, const QString& line, bool placeholder) {
    if (request_) {
        request_->cancel();
        request_.release()->deleteLater();
    }
    PictureOptions options;
    options.devicePixelRatio = imgvorschau->devicePixelRatioF();
    // What the quiz's box shows, and one pixel more to tell a picture larger than the box.
    options.shown = QSize(kQuizBoxWidth + 1, kQuizBoxHeight + 1);
    request_ = std::make_unique<PictureRequest>(path, options, context_.pictureDeadline);
    connect(request_.get(), &PictureRequest::finished, this,
            [this, line, placeholder](const QImage& image, const QString& error) {
                if (!image.isNull()) {
                    show(image, line);
                } else if (!placeholder) {
                    request(QDir(pictureFolder()).filePath(QStringLiteral("unbenannt.bmp")),
                            QStringLiteral("%1 kann nicht gezeigt werden: %2").arg(line, error), true);
                    return;
                } else {
                    imgvorschau->clearPicture();
                    lblvorschau->setText(
                        line + QStringLiteral(" (auch der Platzhalter bilder/unbenannt.bmp fehlt)"));
                }
                emit shown();
            });
    request_->waitFor(PictureRequest::kFrameWait);
}

// What the quiz's box shows (the top-left 193 x 233), shrunk to the preview box when larger.
void PicturePreview::show(const QImage& image, const QString& line) {
    const qreal ratio = image.devicePixelRatio();
    const QSizeF natural = image.deviceIndependentSize();
    QImage view = image;
    QString text = line;
    if (natural.width() > kQuizBoxWidth || natural.height() > kQuizBoxHeight) {
        view = image.copy(0, 0, qMin(image.width(), qRound(kQuizBoxWidth * ratio)),
                          qMin(image.height(), qRound(kQuizBoxHeight * ratio)));
        view.setDevicePixelRatio(ratio);
        text +=
            QStringLiteral("\nGrößer als das Bildfeld (%1 × %2): Das Quiz zeigt nur die linke obere Ecke.")
                .arg(qRound(natural.width()))
                .arg(qRound(natural.height()));
    }
    const QSizeF shown = view.deviceIndependentSize();
    if (shown.width() > kWidthPx || shown.height() > kHeightPx) {
        const QSizeF fit = shown.scaled(kWidthPx, kHeightPx, Qt::KeepAspectRatio);
        const qreal outRatio = imgvorschau->devicePixelRatioF();
        view = view.scaled((fit * outRatio).toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
        view.setDevicePixelRatio(outRatio);
    }
    imgvorschau->setPicture(view);
    lblvorschau->setText(text);
}

QString PicturePreview::cleanBaseName(const QString& baseName) {
    return cleanPictureBaseName(baseName);
}

void PicturePreview::onChoose() {
    if (!active_ || (mayChangeName && !mayChangeName()))
        return;
    const QString chosen = chooseFile(window_);
    if (chosen.isEmpty())
        return;
    const QFileInfo source(chosen);
    const QString ending = QLatin1Char('.') + source.suffix().toLower();
    if (!questionPictureEndings().contains(ending) || !source.isFile()) {
        context_.messageBoxes().show(
            window_,
            QStringLiteral("„%1“ ist kein Bild, das das Quiz zeigen kann (.wmf, .svg, .png, .jpg).")
                .arg(source.fileName()),
            kCaption, MessageButtons::Ok);
        return;
    }
    const QString base = freePictureBaseName(pictureFolder(), source.completeBaseName(), ending);
    const QDir folder(pictureFolder());
    const QString target = folder.filePath(base + ending);

    const bool same =
        QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == source.canonicalFilePath();
    if (!same) {
        if (QFileInfo::exists(target) &&
            context_.messageBoxes().show(
                window_,
                QStringLiteral("In bilder/ gibt es schon „%1“. Soll es durch das gewählte Bild "
                               "ersetzt werden?")
                    .arg(base + ending),
                kCaption, MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        QFile in(chosen);
        QSaveFile out(target);
        QString why;
        if (source.size() > kMaxCopyBytes)
            why = QStringLiteral("Die Datei ist größer als 64 MB.");
        else if (!in.open(QIODevice::ReadOnly))
            why = fileErrorText(in, errno);
        else if (!folder.exists() && !QDir().mkpath(folder.path()))
            why = QStringLiteral("Der Ordner kann nicht angelegt werden.");
        else if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != source.size() || !out.commit())
            why = fileErrorText(out, errno);
        if (!why.isEmpty()) {
            context_.messageBoxes().show(
                window_,
                QStringLiteral("Das Bild kann nicht nach „%1“ kopiert werden: %2\nEs wurde nichts "
                               "geändert.")
                    .arg(QDir::toNativeSeparators(target), why),
                kCaption, MessageButtons::Ok);
            return;
        }
    }
    // As if typed: the name is stored with the record at its next move.
    nameBox_->setText(base);
    nameBox_->setModified(true);
    requestName();
}

} // namespace wortava
