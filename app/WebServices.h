// The online side of the viewer: the addresses of the maker's web site and
// of the website-screenshot service (TWebSettings, app/Settings.h), and one
// bounded HTTP request that the window waits for while it keeps painting.
//
// Every request is bounded: an answer larger than its cap is refused as soon
// as the cap is passed (by the announced length or by the bytes received), a
// server that sends nothing for the time-out ends the request, and no request
// lasts longer than TotalTimeFactor time-outs. Certificates of https servers
// are verified (the network library's default; nothing here turns it off).
#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

#include "app/Settings.h"
#include "read/ReadImage.h"

class QObject;
class QWidget;

namespace lumeno {

// The longest a request may last, in read time-outs.
inline constexpr int TotalTimeFactor = 20;

// Caps of the answers: a picture as large as a picture file may be, a text
// answer (update check, thumbnail address) and the screen-saver player.
inline constexpr int64_t MaxPictureAnswer = MaxFileSize;
inline constexpr int64_t MaxTextAnswer = 64 * 1024;
inline constexpr int64_t MaxPlayerAnswer = 64 * 1024 * 1024;

// True for an absolute http or https address with a host: the only kind the
// program requests or hands to the browser.
bool IsWebAddress(const QUrl& url);

// The endpoints. A base and a path are joined as they stand; a value put
// into a query is percent-encoded whole.
QUrl UpdateCheckAddress(const TWebSettings& settings, const QString& version);
QUrl MakersPageAddress(const TWebSettings& settings);
QUrl ThumbnailLookupAddress(const TWebSettings& settings, const QString& videoAddress);
QUrl ScreenshotServiceAddress(const TWebSettings& settings);
QUrl PlayerAddress(const TWebSettings& settings);
// The form body of the website screenshot: the single field url.
QByteArray ScreenshotForm(const QString& pageAddress);

struct TWebRequest {
  QUrl Url;
  bool Post = false;
  QByteArray FormBody;  // sent form-encoded when Post
  int64_t MaxBytes = MaxTextAnswer;
  int TimeoutMs = DefaultNetTimeoutMs;
};

struct TWebAnswer {
  enum class TStatus {
    Ok,
    Failed,       // no connection, an error status, a refused address
    TooLarge,     // more bytes than the cap
    TimedOut,     // nothing came for the time-out, or the whole time ran out
    Interrupted,  // the window went away or the program is ending
  };
  TStatus Status = TStatus::Failed;
  QByteArray Body;
  QString Error;  // what went wrong, for the error report
  bool Ok() const { return Status == TStatus::Ok; }
};

// Sends the request and waits for the whole answer in a local event loop:
// the window keeps painting and its timers keep running. The wait ends
// early, as Interrupted, when guard is destroyed or the program quits; the
// caller must then not touch guard.
TWebAnswer FetchUrl(const TWebRequest& request, QObject* guard);

// True while a request waits for its answer: the web commands do not start a
// second one meanwhile.
bool WebRequestWaiting();

// Opens an address in the default browser. Tests replace it.
extern std::function<bool(const QUrl&)> OpenInBrowser;

// A message box of the web commands, titled with the program's name; returns
// the button chosen.
int ShowWebBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace lumeno
