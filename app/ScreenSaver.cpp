// "Create Screen Saver": downloads the player program, checks it against the
// digest the settings hold, asks for a file name and writes the player with
// the shown picture behind it.
#include "app/ScreenSaver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <new>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/OnlineTools.h"
#include "app/WebServices.h"
#include "app/Widgets.h"
#include "write/SaveImage.h"

namespace lumeno {

namespace {

constexpr uint32_t BitmapHeadersSize = 14 + 40;

void PutWord(ByteArr& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutLong(ByteArr& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

}  // namespace

ByteArr TopDownBitmap(const TDisplayBitmap& picture) {
  const uint32_t imageSize = 4u * uint32_t(picture.Width) * uint32_t(picture.Height);
  const uint32_t fileSize = BitmapHeadersSize + imageSize;
  ByteArr out;
  out.reserve(fileSize);
  // File header: signature, file size, two reserved words, data offset.
  out.push_back('B');
  out.push_back('M');
  PutLong(out, fileSize);
  PutWord(out, 0);
  PutWord(out, 0);
  PutLong(out, BitmapHeadersSize);
  // Information header; a negative height stores the rows top down.
  PutLong(out, 40);
  PutLong(out, uint32_t(picture.Width));
  PutLong(out, uint32_t(-int64_t(picture.Height)));
  PutWord(out, 1);   // planes
  PutWord(out, 32);  // bits per pixel
  PutLong(out, 0);   // no compression
  PutLong(out, imageSize);
  for (int i = 0; i < 4; ++i) PutLong(out, 0);  // resolution, colours used, important
  // A pixel 0xAARRGGBB in little-endian order is blue, green, red, alpha.
  for (int y = 0; y < picture.Height; ++y) {
    const uint32_t* row = picture.Scanline(y);
    for (int x = 0; x < picture.Width; ++x) PutLong(out, row[x]);
  }
  return out;
}

ByteArr ScreenSaverFile(const QByteArray& player, const TDisplayBitmap& picture) {
  const ByteArr bitmap = TopDownBitmap(picture);
  ByteArr out;
  out.reserve(size_t(player.size()) + bitmap.size() + 4);
  out.insert(out.end(), player.begin(), player.end());
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  PutLong(out, uint32_t(bitmap.size()));
  return out;
}

bool PlayerDigestMatches(const QByteArray& player, const QString& expectedHex) {
  const QString expected = expectedHex.trimmed().toLower();
  if (expected.isEmpty()) return false;
  const QByteArray digest = QCryptographicHash::hash(player, QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex()) == expected;
}

void TForm1::CreateScreenSaver1Click() {
  // There is nothing to pack while no picture is shown.
  if (!Image4->isEnabled() || ImgView321->Bitmap().Empty() || WebRequestWaiting()) return;
  HoldShownPicture();
  const QPointer<TForm1> self(this);
  const QByteArray player = Online.DownloadPlayer();
  if (!self || player.isEmpty()) return;

  if (!SaveDialog2) {
    SaveDialog2 = new QFileDialog(this, "Save Screen Saver");
    SaveDialog2->setObjectName("SaveDialog2");
    SaveDialog2->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog2->setFileMode(QFileDialog::AnyFile);
    SaveDialog2->setNameFilter("Screen Saver (*.scr)");
    SaveDialog2->setDefaultSuffix("scr");
  }
  if (!CurrentFile.isEmpty()) SaveDialog2->setDirectory(QFileInfo(CurrentFile).absolutePath());
  if (SaveDialog2->exec() != QDialog::Accepted) return;
  const QStringList chosen = SaveDialog2->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const QString failure = TOnlineTools::SaveScreenSaver(chosen.first(), player, ImgView321->Bitmap());
  if (!failure.isEmpty()) TApplication::ReportError(failure);
}

}  // namespace lumeno
