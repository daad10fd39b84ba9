// Pictures that come from outside a file: a screenshot of the desktop, a
// screenshot of a web page made by the screenshot service, and the
// thumbnail of a video that the maker's site looks up. Each one becomes the
// shown picture with Save enabled, as a pasted picture does: the current
// file and the status bar keep naming the file last opened.
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <new>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/WebServices.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "core/ImageBuffer.h"
#include "read/ReadImage.h"

namespace lumeno {

namespace {

// How long the desktop gets to draw what the hidden window covered (and a
// compositor to take the window off the screen) before it is captured.
constexpr int HideSettleMs = 150;

const char* ProtocolText = "Unsupported protocol. Supported are https:// and http://";
const char* DecodeFailureText = "Eror";
const char* NoCaptureText =
    "The desktop cannot be captured here: this display system does not let programs read "
    "the screen";

// Lets the event loop run for ms milliseconds.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A Wayland session lets no program read the screen: under the compositor's
// own platform the toolkit cannot grab at all, and an X program in such a
// session (XWayland) reads only its own windows, black elsewhere. Taking a
// screenshot there needs the desktop portal's dialog, which this program
// does not drive.
bool ScreenCaptureBlocked() {
  if (QGuiApplication::platformName().startsWith("wayland", Qt::CaseInsensitive)) return true;
  return qEnvironmentVariable("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0 ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QImage GrabPrimaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage() : QImage();
}

TDisplayBitmap ToDisplayBitmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) throw std::bad_alloc();
  TDisplayBitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
    // The screen has no transparency: every pixel is opaque.
    std::transform(row, row + rgb.width(), bitmap.Scanline(y),
                   [](uint32_t p) { return p | 0xFF000000u; });
  }
  return bitmap;
}

// Decodes an answer of a web service into a buffer: ext names the format the
// service sends, other picture files are recognised by their signature.
std::unique_ptr<TQBitmap> DecodeAnswer(const QByteArray& bytes, const char* ext) {
  std::unique_ptr<TQBitmap> buffer;
  if (bytes.isEmpty() || bytes.size() > MaxPictureAnswer) return buffer;
  TQFile stream =
      TQFile::FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  // No path: an answer has no folder, so no companion file is looked for.
  if (ReadImageStream(std::string(), ext, stream, buffer) != ResultOk) buffer.reset();
  return buffer;
}

// Asks for an address; empty when the user cancelled or gave none.
QString AskAddress(QWidget* parent, const QString& title) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, title, "URL", QLineEdit::Normal, QString(), &ok);
  return ok ? text.trimmed() : QString();
}

}  // namespace

// ---------------------------------------------------------------- desktop

std::function<QImage()> TForm1::ScreenGrab;

void TForm1::DesktopScreenshot1Click() {
  if (GrabScreenshot()) Image4->setEnabled(true);
}

bool TForm1::GrabScreenshot() {
  if (ScreenCaptureBlocked()) {
    ShowWebBox(this, QMessageBox::Warning, NoCaptureText);
    return false;
  }
  const QPointer<TForm1> self(this);
  QImage shot;
  {
    // The window shows again however the capture ends.
    struct TShowAgain {
      QPointer<TForm1> Form;
      ~TShowAgain() {
        if (Form) {
          Form->show();
          Form->raise();
          Form->activateWindow();
        }
      }
    } showAgain{self};
    hide();
    QCoreApplication::processEvents();
    Settle(HideSettleMs);
    if (!self) return false;
    shot = ScreenGrab ? ScreenGrab() : GrabPrimaryScreen();
  }
  if (!self) return false;
  // A platform that cannot read the screen says so with an empty grab. A
  // black picture is a picture: a black desktop, or a screen turned off.
  if (shot.isNull()) {
    ShowWebBox(this, QMessageBox::Warning, NoCaptureText);
    return false;
  }
  if (CheckPictureSize(shot.width(), shot.height()) != ResultOk) return false;
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(ToDisplayBitmap(shot));
  ShowsCurrentFile = false;
  return true;
}

// ---------------------------------------------------------------- web pages and videos

// Shows a picture that a service sent; "Eror" and the shown picture stays
// when it does not decode.
void TForm1::ShowWebPicture(const QByteArray& answer, const char* ext) {
  std::unique_ptr<TQBitmap> buffer = DecodeAnswer(answer, ext);
  if (!buffer) {
    ShowWebBox(this, QMessageBox::NoIcon, DecodeFailureText);
    return;
  }
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(BufferToBitmap(*buffer));
  ShowsCurrentFile = false;
  Image4->setEnabled(true);
}

void TForm1::WebsiteScreenshot1Click() {
  if (WebRequestWaiting()) return;
  const QString address = AskAddress(this, "Enter URL to a webpage");
  if (!address.isEmpty()) WebsiteScreenshot(address);
}

void TForm1::WebsiteScreenshot(const QString& address) {
  if (address.isEmpty() || WebRequestWaiting()) return;
  if (!address.contains("http")) {
    ShowWebBox(this, QMessageBox::NoIcon, ProtocolText);
    return;
  }
  const TWebSettings settings = LoadWebSettings(SettingsPath);
  TWebRequest request;
  request.Url = ScreenshotServiceAddress(settings);
  request.Post = true;
  request.FormBody = ScreenshotForm(address);
  request.MaxBytes = MaxPictureAnswer;
  request.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(request, this);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return;
  if (!answer.Ok()) {
    TApplication::ReportError(answer.Error);
    return;
  }
  ShowWebPicture(answer.Body, "PNG");
}

void TForm1::YoutubeScreenshot1Click() {
  if (WebRequestWaiting()) return;
  const QString address = AskAddress(this, "Enter URL to a Youtube video");
  if (!address.isEmpty()) YoutubeScreenshot(address);
}

void TForm1::YoutubeScreenshot(const QString& address) {
  if (address.isEmpty() || WebRequestWaiting()) return;
  if (!address.contains("http")) {
    ShowWebBox(this, QMessageBox::NoIcon, ProtocolText);
    return;
  }
  const TWebSettings settings = LoadWebSettings(SettingsPath);
  TWebRequest lookup;
  lookup.Url = ThumbnailLookupAddress(settings, address);
  lookup.MaxBytes = MaxTextAnswer;
  lookup.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer where = FetchUrl(lookup, this);
  if (where.Status == TWebAnswer::TStatus::Interrupted) return;
  if (!where.Ok()) {
    TApplication::ReportError(where.Error);
    return;
  }
  // The site answers with the picture's address, usually followed by a line
  // end. Only a web address is fetched: a file or other local address that a
  // server names is never read.
  const QByteArray text = where.Body.trimmed();
  const QUrl pictureUrl = QUrl::fromEncoded(text, QUrl::TolerantMode);
  if (!text.contains("http") || !IsWebAddress(pictureUrl)) {
    ShowWebBox(this, QMessageBox::NoIcon, DecodeFailureText);
    return;
  }
  TWebRequest picture;
  picture.Url = pictureUrl;
  picture.MaxBytes = MaxPictureAnswer;
  picture.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(picture, this);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return;
  if (!answer.Ok()) {
    TApplication::ReportError(answer.Error);
    return;
  }
  ShowWebPicture(answer.Body, "JPG");
}

}  // namespace lumeno
