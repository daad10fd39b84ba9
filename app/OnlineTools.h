// The online tools' work apart from the window's controls: the desktop
// screenshot, the screenshot of a web page and the thumbnail of a video,
// the screen saver's player and the update check. Every request is one of
// FetchUrl's bounded requests, guarded by the window: when the window goes
// away while a request waits, the tool returns at once and touches nothing
// (neither itself nor the window).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"

class QWidget;

namespace lumeno {

struct TWebSettings;

class TOnlineTools {
 public:
  // window: the guard of every request and the parent of every message;
  // settings: the addresses, read when a tool starts.
  TOnlineTools(QWidget* window, const TWebSettings& settings)
      : FWindow(window), FSettings(settings) {}

  // Hides the window, reads the primary screen through grab (the
  // platform's when empty) and shows the window again. An empty bitmap,
  // after saying so, where the screen cannot be read; empty as well when the
  // picture is beyond the size guard or the window went away.
  TDisplayBitmap GrabScreen(const std::function<QImage()>& grab);

  // The service's screenshot of the page at address and the video's
  // thumbnail as the maker's site finds it: the decoded picture, or null
  // after the failure was reported (a message, or the error report). An
  // empty address, a request already waiting and a window gone meanwhile
  // give null without a word.
  std::unique_ptr<TQBitmap> WebsiteScreenshot(const QString& address);
  std::unique_ptr<TQBitmap> YoutubeScreenshot(const QString& address);

  // The screen saver's player, when it is the one the settings' digest
  // names; empty after a message otherwise (nothing said when the window
  // went away).
  QByteArray DownloadPlayer();
  // Writes the player with picture behind it to path, replacing an existing
  // file whole; the failure's text, empty when written.
  static QString SaveScreenSaver(const QString& path, const QByteArray& player,
                                 const TDisplayBitmap& picture);

  // Asks the maker's site whether version is the newest and says what it
  // answered; true when a newer one exists and the user wants it.
  bool UpdateWanted(const QString& version);
  // Opens the maker's page in the browser (a web address only).
  void OpenMakersPage() const;

 private:
  std::unique_ptr<TQBitmap> Picture(const QByteArray& answer, const char* ext);

  QWidget* FWindow;
  const TWebSettings& FSettings;
};

// Asks for an address; empty when the user cancelled or gave none.
QString AskAddress(QWidget* parent, const QString& title);

}  // namespace lumeno
