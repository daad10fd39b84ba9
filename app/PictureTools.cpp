// Small commands on the shown picture and the file it came from: copy and
// paste through the clipboard, deleting the file to the Trash, and counting
// the picture's colours.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>

#include <new>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "app/SaveAs.h"
#include "core/ImageBuffer.h"

namespace lumeno {

namespace {

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, "Lumeno Desktop", text, buttons, parent);
  return box.exec();
}

// The picture as it is on screen: drawn opaque, its alpha is not part of it.
QImage ClipboardImage(const TImageView& view) {
  const TDisplayBitmap& bitmap = view.Bitmap();
  const QImage wrapped(reinterpret_cast<const uchar*>(bitmap.Bits.data()), bitmap.Width,
                       bitmap.Height, bitmap.Width * 4,
                       view.DrawMode() == TImageView::TDrawMode::Opaque ? QImage::Format_RGB32
                                                                        : QImage::Format_ARGB32);
  return wrapped.copy();
}

// Makes sure the Trash in the user's data folder is there, with its files
// and info folders. A file on another file system may go to that file
// system's own Trash, but the one in the data folder is where it ends up
// when there is none; and when that one cannot be made either, the file is
// not moved at all (the toolkit would put it into folders of the working
// folder instead).
bool HomeTrashReady() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return false;
  const QString trash = data + "/Trash";
  if (!QFileInfo(trash).isDir()) {
    if (!QDir().mkpath(trash)) return false;
    // Only its owner may look into the Trash.
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return QDir().mkpath(trash + "/files") && QDir().mkpath(trash + "/info");
}

}  // namespace

void TForm1::CopyToClipboard() {
  if (!Image4->isEnabled()) return;
  const QImage image = ClipboardImage(*ImgView321);
  if (image.isNull()) return;
  QGuiApplication::clipboard()->setImage(image);
}

void TForm1::PasteFromClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return;
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;
  // A picture beyond what the viewer shows is left on the clipboard.
  if (CheckPictureSize(image.width(), image.height()) != ResultOk) return;
  TDisplayBitmap bitmap = BitmapOfImage(image);
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(std::move(bitmap));
  ShowsCurrentFile = false;
  // The status bar and the current file stay: they still name the file
  // last opened, which Delete and stepping go on from.
  Image4->setEnabled(true);
}

void TForm1::DeleteFile() {
  // Only a picture shown from its file is deleted: a pasted, scanned or
  // captured one on screen has no file, and the file opened before it is
  // not what the user looks at.
  if (CurrentFile.isEmpty() || !ShowsCurrentFile) return;
  HoldShownPicture();
  const QString path = CurrentFile;
  const QString question =
      "Are you sure you want to delete file \"" + QFileInfo(path).fileName() + "\" ?";
  if (ShowBox(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // The Trash keeps the file and where it came from, so it can be restored.
  // A file that is gone already (another program removed it) is no failure.
  if ((HomeTrashReady() && QFile::moveToTrash(path)) || !QFileInfo::exists(path)) {
    NextImage();
    return;
  }
  ShowBox(this, QMessageBox::Warning, "Failed to delete file", QMessageBox::Ok);
}

void TForm1::Countusedcolors1Click() {
  if (!Image4->isEnabled()) return;
  const int64_t count = CountColors(ImgView321->Bitmap());
  ShowBox(this, QMessageBox::Information, "Number of colors: " + QString::number(count),
          QMessageBox::Ok);
}

}  // namespace lumeno
