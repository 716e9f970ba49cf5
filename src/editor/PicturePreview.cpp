// SPDX-License-Identifier: EUPL-1.2
#include "editor/PicturePreview.h"
#include "platform/text/SystemErrors.h"

#include "editor/EditorModel.h"
#include "platform/AppContext.h"
#include "platform/Controls.h"
#include "platform/MessageBoxes.h"
#include "platform/SystemColors.h"
#include "platform/Twips.h"
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureLookup.h"
#include "platform/pictures/PictureRequest.h"
#include "platform/pictures/PictureSlot.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>

namespace wortava {

namespace {

// A picture file a teacher copies in; the renderer's own caps are far above any real picture anyway.
constexpr qint64 kMaxCopyBytes = 64 * 1024 * 1024;
const QString kCaption = QStringLiteral("Bild wählen");
constexpr int kDialogPreviewPx = 160;

QString g_lastFolder; // where a picture was last chosen in this run

// Tries the last folder used, then the system's picture folder, then the home folder. The first
// two are checked on each call, because a folder may have vanished since it was last used.
QString dialogStartFolder() {
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Waits until the dialog is closed. An empty result means that nothing was chosen, and onChoose()
// then stops. The folder is remembered only after a choice was accepted.
QString chooseWithDialog(QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(PicturePreview::makeFileDialog(parent));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    g_lastFolder = dialog->directory().absolutePath();
    return dialog->selectedFiles().constFirst();
}

// Goes by the ending alone, so the file need not exist: an empty path is simply no metafile.
bool isMetafileName(const QString& path) {
    return path.endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive);
}

// PNG and JPEG are stored reduced when much larger than the box; drawings never.
QByteArray reducibleFormat(const QString& path) {
    const QByteArray format = QImageReader(path).format();
    // Empty stands for "store it unchanged", which callers test with isEmpty().
    return format == "png" || format == "jpeg" ? format : QByteArray();
}

} // namespace

// Follows the text of `nameBox` and shows the picture it names. A typed name goes through the
// timer to requestName(), which looks up the file; request() hands it to the slot, and the slot's
// answer ends in show() or an empty box. refresh() and onChoose() go to requestName() directly.
// `window` is the QObject parent and carries the controls.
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
    cmdbild = makeButton(window, QStringLiteral("cmdbild"), QStringLiteral("Bild wählen …"),
                         twipsRect(8700, 5700, 1800, 375));
    // Below the button down to the window's edge, so that a long hint wraps instead of hiding behind it.
    auto* line =
        new Label(window, QStringLiteral("lblvorschau"), QString(), twipsRect(8700, 6120, 1800, 2100));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblvorschau = line;
    connect(cmdbild, &QPushButton::clicked, this, &PicturePreview::onChoose);

    // Every keystroke counts, but a burst of them asks for one picture.
    typing_.setSingleShot(true);
    // Each keystroke restarts the timer. Four letters typed 80 ms apart lead to one request, 120
    // ms after the last.
    typing_.setInterval(120);
    // The name may be the one already asked for, for instance when a letter was typed and deleted
    // again; nothing is loaded then.
    connect(&typing_, &QTimer::timeout, this, [this] {
        if (active_ && nameBox_->text() != requested_)
            requestName();
    });
    connect(nameBox_, &QLineEdit::textChanged, this, [this] { typing_.start(); });
    // Starts in the inactive state, with the button disabled and the standard line shown, until
    // the screen activates it.
    setActive(false);
}

// The slot exists only once a picture has been asked for. A request still running is given up with
// the preview.
PicturePreview::~PicturePreview() {
    if (slot_)
        slot_->cancel();
}

// The caller owns the dialog and must delete it, as chooseWithDialog() does through its
// unique_ptr.
QFileDialog* PicturePreview::makeFileDialog(QWidget* parent) {
    QStringList patterns;
    for (const QString& ending : pictures::questionPictureEndings())
        patterns << QLatin1Char('*') + ending;
    // Qt's own dialog matches the patterns whatever the case of the name; it also takes the preview.
    auto* dialog = new QFileDialog(parent, kCaption, dialogStartFolder(),
                                   QStringLiteral("Bilder (%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    auto* preview = new QLabel(dialog);
    preview->setObjectName(QStringLiteral("dialogvorschau"));
    preview->setFixedSize(kDialogPreviewPx, kDialogPreviewPx);
    preview->setAlignment(Qt::AlignCenter);
    preview->setWordWrap(true);
    // Puts the preview in a new column at the right edge, over all rows. In a grid of 3 columns
    // and 4 rows it lands in column 3 and spans 4 rows.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    // One request at a time; the newest selection wins.
    auto* pending = new QPointer<pictures::PictureRequest>;
    // The pointer is on the heap because both handlers share it after this function has returned,
    // so it is freed when the dialog goes. QPointer turns null once its request is deleted, which
    // keeps cancel() from reaching a request that is already gone.
    connect(dialog, &QObject::destroyed, dialog, [pending] {
        if (*pending)
            (*pending)->cancel();
        delete pending;
    });
    connect(dialog, &QFileDialog::currentChanged, preview, [preview, pending](const QString& path) {
        // The former request is stopped before anything else, so its picture cannot arrive late
        // and cover the new selection. This also holds when the new selection is a folder, which
        // leaves the preview blank.
        if (*pending) {
            (*pending)->cancel();
            (*pending)->deleteLater();
        }
        preview->clear();
        if (!QFileInfo(path).isFile())
            return;
        pictures::PictureOptions options;
        options.devicePixelRatio = preview->devicePixelRatioF();
        options.fitInto = QSize(kDialogPreviewPx, kDialogPreviewPx);
        options.shown = isMetafileName(path) ? options.fitInto : QSize();
        auto* request =
            new pictures::PictureRequest(path, options, pictures::PictureRequest::kDefaultDeadline, preview);
        *pending = request;
        connect(request, &pictures::PictureRequest::finished, preview,
                [preview, request](const QImage& image, const QString& error) {
                    if (image.isNull())
                        preview->setText(QStringLiteral("Kein Bild: %1").arg(error));
                    else
                        preview->setPixmap(QPixmap::fromImage(image));
                    // A finished request has no further use. It is deleted later, not at once,
                    // because it is still emitting this signal.
                    request->deleteLater();
                });
    });
    return dialog;
}

QString PicturePreview::pictureFolder() const {
    return QDir(context_.programFolder).filePath(QStringLiteral("bilder"));
}

// Switching off drops everything that belongs to the last name, including a waiting timer and a
// running request, so that no late picture appears in the disabled box. Switching on loads nothing
// by itself; the caller follows with refresh().
void PicturePreview::setActive(bool active, const QString& inactiveLine) {
    active_ = active;
    imgvorschau->setEnabled(active);
    lblvorschau->setEnabled(active);
    cmdbild->setEnabled(active);
    if (!active) {
        typing_.stop();
        if (slot_)
            slot_->cancel();
        requested_.clear();
        copiedName_.clear();
        imgvorschau->clearPicture();
        setLine(inactiveLine.isEmpty() ? QStringLiteral("Bilder gibt es nur in der Rechtschreibungstabelle.")
                                       : inactiveLine);
    }
}

void PicturePreview::setLine(const QString& text) {
    lblvorschau->setText(text);
    // The whole text also where a long file name does not wrap.
    lblvorschau->setToolTip(text);
}

void PicturePreview::refresh() {
    copiedName_.clear(); // a moved record: what "Bild wählen …" did is said no more
    if (active_)
        requestName();
}

// Asks for the picture of the name now in the box. Stopping the timer avoids a second request for
// the same name when the text was set just before, as in onChoose().
void PicturePreview::requestName() {
    typing_.stop();
    const QString name = nameBox_->text();
    requested_ = name;
    const pictures::PictureFile file = pictures::findQuestionPicture(pictureFolder(), name);
    if (!file.found) {
        // An empty path brings the placeholder, and the line says why the name has no picture.
        request(QString(), pictures::missingPictureReason(name));
        return;
    }
    QString line = file.shown;
    // The note on a reduced copy appears only while the box still holds the name that was just
    // copied.
    if (!copiedName_.isEmpty() && name == copiedName_)
        line += copiedNote_;
    request(file.path, line);
}

// A failed question picture brings the placeholder, as in the quiz; a failed placeholder an empty box.
// An empty `path`: the placeholder, with `line` saying why.
void PicturePreview::request(const QString& path, const QString& line) {
    // Created at the first request and connected once for all later ones. The handler therefore
    // reads line_ and metafile_ when the answer comes, and does not capture them.
    if (!slot_) {
        slot_ = std::make_unique<pictures::PictureSlot>();
        connect(slot_.get(), &pictures::PictureSlot::shown, this,
                [this](const QImage& image, pictures::PictureSlot::Shows shows, const QString& error) {
                    const QString said =
                        error.isEmpty()
                            ? line_
                            : QStringLiteral("%1 kann nicht gezeigt werden: %2").arg(line_, error);
                    if (shows == pictures::PictureSlot::Shows::Nothing) {
                        imgvorschau->clearPicture();
                        setLine(said + QStringLiteral(" (auch der Platzhalter bilder/unbenannt.bmp fehlt)"));
                    } else {
                        // The placeholder is never treated as a metafile, even if the picture that
                        // failed was one; otherwise it could be cropped and described as one.
                        show(image, said, shows == pictures::PictureSlot::Shows::Question && metafile_);
                    }
                    emit shown();
                });
    }
    // Set before the slot is asked, because the handler uses both when the picture arrives.
    line_ = line;
    metafile_ = isMetafileName(path);
    pictures::PictureOptions options;
    options.devicePixelRatio = imgvorschau->devicePixelRatioF();
    // A metafile: what the quiz's box shows of it, and one pixel more to tell one larger than the box.
    // Other pictures come whole, as the quiz shrinks them to fit, so the line can give their size.
    if (metafile_)
        options.shown = QSize(kQuizBoxWidth + 1, kQuizBoxHeight + 1);
    slot_->request(path, QDir(pictureFolder()).filePath(QStringLiteral("unbenannt.bmp")), options,
                   context_.pictureDeadline);
}

// What the quiz's box shows, shrunk to the preview box: a larger metafile its top-left 193 x 233, any
// other larger picture whole, fitted into the quiz's box.
void PicturePreview::show(const QImage& image, const QString& line, bool metafile) {
    // An image can hold several pixels for each unit on the screen. Sizes are compared in screen
    // units, while cutting and scaling below work on the image's own pixels.
    const qreal ratio = image.devicePixelRatio();
    const QSizeF natural = image.deviceIndependentSize();
    QImage view = image;
    QString text = line;
    if (natural.width() > kQuizBoxWidth || natural.height() > kQuizBoxHeight) {
        const QString larger = QStringLiteral("\nGrößer als das Bildfeld (%1 × %2): ")
                                   .arg(qRound(natural.width()))
                                   .arg(qRound(natural.height()));
        if (metafile) {
            // With a ratio of 1.5 the quiz's 193 x 233 become 290 x 350 image pixels. qMin keeps
            // the cut inside an image that is larger than the box in one direction only.
            view = image.copy(0, 0, qMin(image.width(), qRound(kQuizBoxWidth * ratio)),
                              qMin(image.height(), qRound(kQuizBoxHeight * ratio)));
            // The cut piece has to carry the ratio, or its size would be taken in image pixels and
            // come out too large.
            view.setDevicePixelRatio(ratio);
            text += larger + QStringLiteral("Das Quiz zeigt das Metafile unverkleinert ab der linken oberen "
                                            "Ecke; was über das Feld hinausgeht, fehlt.");
        } else {
            text += larger + QStringLiteral("Das Quiz zeigt es ganz, auf das Feld verkleinert.");
        }
    }
    const QSizeF shown = view.deviceIndependentSize();
    // For a metafile the limit is the whole preview box. For other pictures it is the largest size
    // with the picture's own proportions that fits into it; boundedTo() takes back any enlargement
    // from fitting a small picture into the quiz's box.
    const QSizeF box = metafile ? QSizeF(kWidthPx, kHeightPx)
                                : QSizeF(shown)
                                      .scaled(QSizeF(kQuizBoxWidth, kQuizBoxHeight), Qt::KeepAspectRatio)
                                      .boundedTo(shown)
                                      .scaled(QSizeF(kWidthPx, kHeightPx), Qt::KeepAspectRatio);
    // Only ever shrinks: a picture that fits keeps its size.
    if (shown.width() > box.width() || shown.height() > box.height()) {
        const QSizeF fit = shown.scaled(box, Qt::KeepAspectRatio);
        const qreal outRatio = imgvorschau->devicePixelRatioF();
        // Proportions are already settled in `fit`, so the aspect ratio is ignored here. A very
        // flat picture shrunk to 100 x 0.1 would round to a height of 0 and give a null image,
        // hence at least 1 x 1.
        view = view.scaled((fit * outRatio).toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
        view.setDevicePixelRatio(outRatio);
    }
    imgvorschau->setPicture(view);
    setLine(text);
}

QString PicturePreview::cleanBaseName(const QString& baseName) {
    return pictures::cleanPictureBaseName(baseName);
}

// Returns an empty string on success, otherwise the reason as text for the message. A null
// `reduced` means a copy byte for byte. QSaveFile writes to a temporary file, so the former target
// stays untouched on each return before commit().
QString PicturePreview::copyPicture(const QString& chosen, const QString& target, const QImage& reduced) {
    const QFileInfo source(chosen);
    const QDir folder(pictureFolder());
    QFile in(chosen);
    QSaveFile out(target);
    // Checked before readAll() takes the whole file into memory. Exactly 64 MB still passes.
    if (source.size() > kMaxCopyBytes)
        return QStringLiteral("Die Datei ist größer als 64 MB.");
    if (!in.open(QIODevice::ReadOnly))
        return fileErrorText(in, errno);
    // The folder must exist before `out` is opened, since the temporary file is created beside the
    // target.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return QStringLiteral("Der Ordner kann nicht angelegt werden.");
    if (!out.open(QIODevice::WriteOnly))
        return fileErrorText(out, errno);
    if (!reduced.isNull()) {
        const QByteArray format = reducibleFormat(chosen);
        // JPEG is written with quality 90; -1 leaves PNG at Qt's default.
        if (!reduced.save(&out, format.constData(), format == "jpeg" ? 90 : -1))
            return fileErrorText(out, errno);
    } else if (out.write(in.readAll()) != source.size()) {
        return fileErrorText(out, errno);
    }
    // Only here does the new file take the target's place, so a failure still leaves the old one.
    if (!out.commit())
        return fileErrorText(out, errno);
    return {};
}

// Checks the chosen file, copies it into bilder/ where needed and puts its name into the name box.
// The name is set only after the copy has worked, so each early return leaves the record as it
// was.
void PicturePreview::onChoose() {
    if (!active_ || (mayChangeName && !mayChangeName()))
        return;
    const QString chosen = chooseFile(window_);
    if (chosen.isEmpty())
        return;
    const QFileInfo source(chosen);
    // Takes only the last part in lower case: "Haus.alt.JPG" gives ".jpg", and completeBaseName()
    // below gives "Haus.alt".
    const QString ending = QLatin1Char('.') + source.suffix().toLower();
    if (!pictures::questionPictureEndings().contains(ending) || !source.isFile()) {
        context_.messageBoxes().show(
            window_,
            QStringLiteral("„%1“ ist kein Bild, das das Quiz zeigen kann (.wmf, .svg, .png, .jpg).")
                .arg(source.fileName()),
            kCaption, MessageButtons::Ok);
        return;
    }
    // Drawn as the quiz would, before anything is copied; a photo far larger than the box comes back
    // already reduced to what is stored.
    const bool reducible = !reducibleFormat(chosen).isEmpty();
    // PNG and JPEG are loaded fitted to the stored size, so that the result can be saved as the
    // reduced copy. Other formats are only tested, at the quiz's box size plus one pixel.
    pictures::PictureOptions check;
    check.fitInto = reducible ? QSize(kStoredWidth, kStoredHeight) : QSize();
    check.shown = reducible ? QSize() : QSize(kQuizBoxWidth + 1, kQuizBoxHeight + 1);
    QString error;
    const QImage drawn = pictures::loadPicture(chosen, check, &error);
    if (drawn.isNull()) {
        context_.messageBoxes().show(
            window_,
            QStringLiteral("„%1“ kann das Quiz nicht zeigen: %2\nEs wurde nichts kopiert.")
                .arg(source.fileName(), error),
            kCaption, MessageButtons::Ok);
        return;
    }
    QSize natural;
    if (reducible) {
        QImageReader header(chosen);
        // size() reports the stored width and height without the rotation noted in the file, so
        // the rotation is applied by hand below.
        header.setAutoTransform(true);
        natural = header.size();
        // The flag is a single bit that each quarter turn contains, 270 degrees and the mirrored
        // turns included. A photo stored as 4000 x 3000 and turned by 90 degrees counts as 3000 x
        // 4000.
        if (header.transformation() & QImageIOHandler::TransformationRotate90)
            natural.transpose();
    }
    // One side over the limit is enough. For formats that are not reducible `natural` stays unset,
    // but the first condition already decides.
    const bool reduce = reducible && (natural.width() > kStoredWidth || natural.height() > kStoredHeight);
    const QImage reduced = reduce ? drawn : QImage();

    const QDir folder(pictureFolder());
    QString base = pictures::freePictureBaseName(pictureFolder(), source.completeBaseName(), ending);
    QString target = folder.filePath(base + ending);
    // Compares resolved paths, so a file in bilder/ is recognised even when it was reached through
    // a link. It is then not copied onto itself; only its name is entered.
    const bool same =
        QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == source.canonicalFilePath();
    if (!same) {
        if (QFileInfo::exists(target)) {
            int users = 0;
            try {
                users = model ? model->otherPictureUsers(base) : 0;
            } catch (const store::StoreError&) {
                users = 0; // the question is asked all the same, without the count
            }
            QString text = QStringLiteral("In bilder/ gibt es schon „%1“.").arg(base + ending);
            if (users > 0)
                text += users == 1
                            ? QStringLiteral(" Es wird auch von 1 weiteren Frage benutzt.")
                            : QStringLiteral(" Es wird auch von %1 weiteren Fragen benutzt.").arg(users);
            // The second name is worked out before asking, because the question has to show it.
            const QString other = pictures::freePictureBaseName(pictureFolder(), source.completeBaseName(),
                                                                ending, [](const QString&) { return false; });
            text += QStringLiteral("\n\nBeide behalten: Das gewählte Bild wird als „%1“ gespeichert.\n"
                                   "Ersetzen: Alle Fragen mit „%2“ zeigen dann das gewählte Bild.")
                        .arg(other + ending, base);
            switch (context_.messageBoxes().show(window_, text, kCaption,
                                                 MessageButtons::KeepBothReplaceCancel)) {
            case MessageAnswer::KeepBoth:
                base = other;
                target = folder.filePath(base + ending);
                break;
            case MessageAnswer::Replace:
                break;
            // Cancel, or closing the question, ends here with nothing copied and the name box
            // unchanged.
            default:
                return;
            }
        }
        // Asked after the choice, as keeping both changes the target, and before the copy, which
        // would make the answer true in any case.
        const bool existed = QFileInfo::exists(target);
        const QString why = copyPicture(chosen, target, reduced);
        if (!why.isEmpty()) {
            context_.messageBoxes().show(
                window_,
                QStringLiteral("Das Bild kann nicht nach „%1“ kopiert werden: %2\nEs wurde nichts "
                               "geändert.")
                    .arg(QDir::toNativeSeparators(target), why),
                kCaption, MessageButtons::Ok);
            return;
        }
        // Only a file that was not there before is noted, since noted files may be removed as
        // strays. A replaced picture is therefore never deleted that way.
        if (!existed && model)
            model->noteCopied(target, base);
    }
    // Both are set before requestName(), which compares the name and appends the note. The next
    // refresh() clears the name again.
    copiedName_ = base;
    copiedNote_ = reduce && !same ? QStringLiteral("\nVerkleinert gespeichert: %1 × %2 statt %3 × %4 Pixel.")
                                        .arg(reduced.width())
                                        .arg(reduced.height())
                                        .arg(natural.width())
                                        .arg(natural.height())
                                  : QString();
    // As if typed: the name is stored with the record at its next move; its start is what shows.
    nameBox_->setText(base);
    // setText() resets the modified flag, so it has to be set afterwards for the name to count as
    // typed.
    nameBox_->setModified(true);
    nameBox_->setCursorPosition(0);
    // Shows the new picture at once and stops the timer that setText() has just started.
    requestName();
}

} // namespace wortava
