/*
 * Composes the addresses the web commands use and turns one network request into a call that
 * returns a finished answer. FetchUrl runs a local event loop in which the reply's signals collect
 * bytes, enforce the cap and end the wait; only after the loop does it sort the flags and the
 * reply's error into a status. Because that loop keeps handling events, other commands can be
 * triggered during a wait, and a shared flag lets them see it. The menu commands are enabled and
 * connected at the end.
 */
#include "app/WebServices.h"

#include <QAction>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "app/MainWindow.h"
#include "app/OnlineTools.h"

namespace lumeno {

namespace {

bool RequestWaiting = false;

// base + tail, where tail is already in its encoded form.
QUrl Join(const QString& base, const QByteArray& tail) {
  // The tail is appended as bytes after the base is encoded, so its percent signs are not encoded
  // again. No slash is added or removed between the two.
  return QUrl::fromEncoded(QUrl(base).toEncoded() + tail, QUrl::StrictMode);
}

}  // namespace

std::function<bool(const QUrl&)> OpenInBrowser = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

QUrl UpdateCheckAddress(const TWebSettings& settings, const QString& version) {
  return Join(settings.SiteAddress,
              "/blog/viewer_update.php?v=" + QUrl::toPercentEncoding(version));
}

QUrl MakersPageAddress(const TWebSettings& settings) {
  return Join(settings.SiteAddress, "/blog/viewer");
}

// The video address has its own ? and &; encoded, "a&b" becomes "a%26b" and stays inside the one
// url parameter.
QUrl ThumbnailLookupAddress(const TWebSettings& settings, const QString& videoAddress) {
  return Join(settings.SiteAddress,
              "/blog/youtube_thumb.php?url=" + QUrl::toPercentEncoding(videoAddress));
}

QUrl ScreenshotServiceAddress(const TWebSettings& settings) {
  return Join(settings.ScreenshotService, "/lumeno/index.php");
}

QUrl PlayerAddress(const TWebSettings& settings) {
  return Join(settings.SiteAddress, "/blog/Glimmerex.exe");
}

QByteArray ScreenshotForm(const QString& pageAddress) {
  return "url=" + QUrl::toPercentEncoding(pageAddress);
}

bool WebRequestWaiting() { return RequestWaiting; }

TWebAnswer FetchUrl(const TWebRequest& request, QObject* guard) {
  TWebAnswer answer;
  // A refused address returns before any network object exists, with the status still at its
  // initial Failed.
  if (!IsWebAddress(request.Url)) {
    answer.Error = "Unsupported address: " + request.Url.toDisplayString();
    return answer;
  }
  const QPointer<QObject> alive(guard);
  // At least 1, because Qt takes a transfer time-out of 0 as none at all.
  const int timeout = std::max(1, request.TimeoutMs);

  QNetworkAccessManager manager;
  QEventLoop loop;
  QNetworkRequest outgoing(request.Url);
  // A read time-out: the request ends when nothing arrives for this long.
  outgoing.setTransferTimeout(timeout);
  outgoing.setRawHeader("User-Agent", "Lumeno Desktop");
  if (request.Post)
    outgoing.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  // Declared after the manager, so the reply is deleted first; the manager is its parent and would
  // otherwise delete it as well.
  std::unique_ptr<QNetworkReply> reply(request.Post ? manager.post(outgoing, request.FormBody)
                                                    : manager.get(outgoing));

  bool tooLarge = false;
  bool outOfTime = false;
  QByteArray body;
  // Takes what has arrived; one byte past the cap is enough to refuse.
  auto take = [&] {
    while (!tooLarge && reply->bytesAvailable() > 0) {
      // With a cap of 65536 and 65000 bytes held, this reads at most 537: a body of exactly 65536
      // passes, one of 65537 is refused.
      body += reply->read(request.MaxBytes + 1 - body.size());
      if (body.size() > request.MaxBytes) {
        tooLarge = true;
        reply->abort();
      }
    }
  };
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > request.MaxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  // An abort also emits finished, so the cap and the deadline end the loop through this same
  // connection.
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (guard) QObject::connect(guard, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A server that sends a trickle never runs into the read time-out: the
  // whole request has a limit too.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    outOfTime = true;
    reply->abort();
  });
  deadline.start(timeout * TotalTimeFactor);

  // The earlier value is put back afterwards, so a request nested in another's wait does not clear
  // the flag for the outer one.
  const bool wasWaiting = RequestWaiting;
  RequestWaiting = true;
  // A quit sent before exec has no effect, so entering the loop with a finished reply could wait
  // forever.
  if (!reply->isFinished()) loop.exec();
  RequestWaiting = wasWaiting;
  deadline.stop();

  // A null guard is allowed and leaves alive null from the start, hence the second test.
  if (!alive && guard) {
    reply->abort();
    answer.Status = TWebAnswer::TStatus::Interrupted;
    return answer;
  }
  if (!reply->isFinished()) {
    // The loop ended without an answer: the program is quitting.
    reply->abort();
    answer.Status = TWebAnswer::TStatus::Interrupted;
    return answer;
  }
  // Picks up bytes not yet read when the reply finished; this can still pass the cap, so it comes
  // before the tests below.
  take();
  // Tested first, since the abort for size also leaves OperationCanceledError, which the next
  // branch would report as a time-out.
  if (tooLarge) {
    answer.Status = TWebAnswer::TStatus::TooLarge;
    answer.Error = "The answer of the server is too big";
  } else if (outOfTime || reply->error() == QNetworkReply::OperationCanceledError ||
             reply->error() == QNetworkReply::TimeoutError) {
    // Nothing else cancels a request: the read time-out ended it.
    answer.Status = TWebAnswer::TStatus::TimedOut;
    answer.Error = "The server did not answer in time";
  } else if (reply->error() != QNetworkReply::NoError) {
    answer.Status = TWebAnswer::TStatus::Failed;
    answer.Error = reply->errorString();
  } else {
    answer.Status = TWebAnswer::TStatus::Ok;
    answer.Body = std::move(body);
  }
  return answer;
}

int ShowWebBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
               QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, "Lumeno Desktop", text, buttons, parent);
  return box.exec();
}

// ---------------------------------------------------------------- the menu

void TForm1::CreateOnlineCommands() {
  // Run once, after the menu items exist: a second run would connect each command again and carry
  // it out twice per click.
  CreateAboutPanel();
  for (QAction* item : {DesktopScreenshot1, WebsiteScreenshot1, YoutubeScreenshot1,
                        CreateScreenSaver1, Website1, About1})
    item->setEnabled(true);
  connect(DesktopScreenshot1, &QAction::triggered, this, &TForm1::DesktopScreenshot1Click);
  connect(WebsiteScreenshot1, &QAction::triggered, this, &TForm1::WebsiteScreenshot1Click);
  connect(YoutubeScreenshot1, &QAction::triggered, this, &TForm1::YoutubeScreenshot1Click);
  connect(CreateScreenSaver1, &QAction::triggered, this, &TForm1::CreateScreenSaver1Click);
  connect(Website1, &QAction::triggered, this, &TForm1::Website1Click);
  connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::Website1Click() { Online.OpenMakersPage(); }

}  // namespace lumeno
