#include "app/OnlineTools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <new>

#include "app/AboutPanel.h"
#include "app/Application.h"
#include "app/ScreenSaver.h"
#include "app/WebServices.h"
#include "read/ReadImage.h"
#include "write/SaveImage.h"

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

}  // namespace

QString AskAddress(QWidget* parent, const QString& title) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, title, "URL", QLineEdit::Normal, QString(), &ok);
  return ok ? text.trimmed() : QString();
}

// ---------------------------------------------------------------- desktop

TDisplayBitmap TOnlineTools::GrabScreen(const std::function<QImage()>& grab) {
  if (ScreenCaptureBlocked()) {
    ShowWebBox(FWindow, QMessageBox::Warning, NoCaptureText);
    return {};
  }
  const QPointer<QWidget> window(FWindow);
  QImage shot;
  {
    // The window shows again however the capture ends.
    struct TShowAgain {
      QPointer<QWidget> Window;
      ~TShowAgain() {
        if (Window) {
          Window->show();
          Window->raise();
          Window->activateWindow();
        }
      }
    } showAgain{window};
    window->hide();
    QCoreApplication::processEvents();
    Settle(HideSettleMs);
    if (!window) return {};
    shot = grab ? grab() : GrabPrimaryScreen();
  }
  if (!window) return {};
  // A platform that cannot read the screen says so with an empty grab. A
  // black picture is a picture: a black desktop, or a screen turned off.
  if (shot.isNull()) {
    ShowWebBox(FWindow, QMessageBox::Warning, NoCaptureText);
    return {};
  }
  if (CheckPictureSize(shot.width(), shot.height()) != ResultOk) return {};
  return ToDisplayBitmap(shot);
}

// ---------------------------------------------------------------- web pages and videos

// A picture that a service sent; "Eror" when it does not decode.
std::unique_ptr<TQBitmap> TOnlineTools::Picture(const QByteArray& answer, const char* ext) {
  std::unique_ptr<TQBitmap> buffer = DecodeAnswer(answer, ext);
  if (!buffer) ShowWebBox(FWindow, QMessageBox::NoIcon, DecodeFailureText);
  return buffer;
}

std::unique_ptr<TQBitmap> TOnlineTools::WebsiteScreenshot(const QString& address) {
  if (address.isEmpty() || WebRequestWaiting()) return nullptr;
  if (!address.contains("http")) {
    ShowWebBox(FWindow, QMessageBox::NoIcon, ProtocolText);
    return nullptr;
  }
  const TWebSettings settings = FSettings;
  TWebRequest request;
  request.Url = ScreenshotServiceAddress(settings);
  request.Post = true;
  request.FormBody = ScreenshotForm(address);
  request.MaxBytes = MaxPictureAnswer;
  request.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(request, FWindow);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return nullptr;
  if (!answer.Ok()) {
    TApplication::ReportError(answer.Error);
    return nullptr;
  }
  return Picture(answer.Body, "PNG");
}

std::unique_ptr<TQBitmap> TOnlineTools::YoutubeScreenshot(const QString& address) {
  if (address.isEmpty() || WebRequestWaiting()) return nullptr;
  if (!address.contains("http")) {
    ShowWebBox(FWindow, QMessageBox::NoIcon, ProtocolText);
    return nullptr;
  }
  const TWebSettings settings = FSettings;
  TWebRequest lookup;
  lookup.Url = ThumbnailLookupAddress(settings, address);
  lookup.MaxBytes = MaxTextAnswer;
  lookup.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer where = FetchUrl(lookup, FWindow);
  if (where.Status == TWebAnswer::TStatus::Interrupted) return nullptr;
  if (!where.Ok()) {
    TApplication::ReportError(where.Error);
    return nullptr;
  }
  // The site answers with the picture's address, usually followed by a line
  // end. Only a web address is fetched: a file or other local address that a
  // server names is never read.
  const QByteArray text = where.Body.trimmed();
  const QUrl pictureUrl = QUrl::fromEncoded(text, QUrl::TolerantMode);
  if (!text.contains("http") || !IsWebAddress(pictureUrl)) {
    ShowWebBox(FWindow, QMessageBox::NoIcon, DecodeFailureText);
    return nullptr;
  }
  TWebRequest picture;
  picture.Url = pictureUrl;
  picture.MaxBytes = MaxPictureAnswer;
  picture.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(picture, FWindow);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return nullptr;
  if (!answer.Ok()) {
    TApplication::ReportError(answer.Error);
    return nullptr;
  }
  return Picture(answer.Body, "JPG");
}

// ---------------------------------------------------------------- screen saver

QByteArray TOnlineTools::DownloadPlayer() {
  const TWebSettings settings = FSettings;
  TWebRequest request;
  request.Url = PlayerAddress(settings);
  request.MaxBytes = MaxPlayerAnswer;
  request.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(request, FWindow);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return {};
  // A program from the network is only used when it is the one expected.
  if (!answer.Ok() || answer.Body.isEmpty() ||
      !PlayerDigestMatches(answer.Body, settings.PlayerSha256)) {
    ShowWebBox(FWindow, QMessageBox::Critical, "Could not download required compontents");
    return {};
  }
  return answer.Body;
}

QString TOnlineTools::SaveScreenSaver(const QString& path, const QByteArray& player,
                                      const TDisplayBitmap& picture) {
  try {
    // The file is built whole in memory and replaces the target in one step.
    WriteFileSafely(QFile::encodeName(path).toStdString(), ScreenSaverFile(player, picture));
  } catch (const SaveError& error) {
    return QFile::decodeName(QByteArray(error.what()));
  } catch (const std::bad_alloc&) {
    return "Not enough memory to save \"" + QFileInfo(path).fileName() + "\"";
  }
  return {};
}

// ---------------------------------------------------------------- the maker's site

bool TOnlineTools::UpdateWanted(const QString& version) {
  if (WebRequestWaiting()) return false;
  const TWebSettings settings = FSettings;
  TWebRequest request;
  request.Url = UpdateCheckAddress(settings, version);
  request.MaxBytes = MaxTextAnswer;
  request.TimeoutMs = settings.TimeoutMs;
  const TWebAnswer answer = FetchUrl(request, FWindow);
  if (answer.Status == TWebAnswer::TStatus::Interrupted) return false;
  switch (UpdateOutcome(answer)) {
    case TUpdateOutcome::NoAnswer:
      ShowWebBox(FWindow, QMessageBox::Critical, "Could not connect to the server");
      return false;
    case TUpdateOutcome::UpToDate:
      ShowWebBox(FWindow, QMessageBox::Information, "Your version is up-to-date");
      return false;
    case TUpdateOutcome::NewVersion:
      return ShowWebBox(FWindow, QMessageBox::Question,
                        "New version is available. Do you want to download?",
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  return false;
}

void TOnlineTools::OpenMakersPage() const {
  const QUrl page = MakersPageAddress(FSettings);
  // Only a web address goes to the browser, whatever the settings say.
  if (IsWebAddress(page)) OpenInBrowser(page);
}

}  // namespace lumeno
