// The settings file LumenoD.ini, section LumenoD: whether the status bar is
// shown, the view choices and the addresses of the online services. The
// file is read once, when the window is made, and written when it closes;
// the keys the program never writes (the web addresses, the time-out, the
// player's digest) are the user's and stay as they are.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

#include "app/FolderBrowser.h"
#include "app/ViewChoices.h"

class QSettings;

namespace lumeno {

// Where the settings file lives: the LumenoD.ini beside the executable when
// there is one (a portable copy), else LumenoD.ini in the lumeno folder of
// the user's configuration folder.
QString DefaultSettingsPath(const QString& executableFolder);

// ---- the online services' keys
inline constexpr const char* SiteAddressKey = "LumenoD/SiteAddress";
inline constexpr const char* ScreenshotServiceKey = "LumenoD/ScreenshotService";
inline constexpr const char* PlayerSha256Key = "LumenoD/PlayerSha256";
inline constexpr const char* NetTimeoutKey = "LumenoD/NetTimeout";

// The defaults lie under the reserved .example domain: until the addresses
// are set, no request reaches anybody's server.
inline constexpr const char* DefaultSiteAddress = "https://www.lumeno.example";
inline constexpr const char* DefaultScreenshotService = "https://shots.lumeno.example";
inline constexpr int DefaultNetTimeoutMs = 15000;

struct TWebSettings {
  QString SiteAddress = DefaultSiteAddress;            // scheme and host, no final '/'
  QString ScreenshotService = DefaultScreenshotService;
  QString PlayerSha256;                                // hex digest; empty: none set
  int TimeoutMs = DefaultNetTimeoutMs;                 // the read time-out
};

// A boolean as an INI file stores it: a whole number, non-zero for true.
// Anything else (missing, empty, "yes") is byDefault.
bool ReadIniBool(const QSettings& ini, const char* key, bool byDefault);

class TSettings {
 public:
  explicit TSettings(QString path) : Path(std::move(path)) {}

  QString Path;
  bool Statusbar = false;
  TViewChoices ViewChoices;
  TWebSettings Web;
  // The folder list's order.
  TFolderSort Sort;
  // Seconds each picture of a slideshow stays, 1 to 3600.
  int SlideshowSeconds = DefaultSlideshowSeconds;
  // The files opened last, the newest first, at most MaxRecentFiles.
  QStringList RecentFiles;

  static constexpr int DefaultSlideshowSeconds = 4;
  static constexpr int MaxRecentFiles = 10;
  // Puts path at the head of RecentFiles (once), dropping the oldest.
  void AddRecentFile(const QString& path);

  // Reads every key from the file; false, with nothing changed, when there
  // is no file. A key that is missing or unreadable keeps its default, a
  // time-out is held between 100 ms and 10 minutes.
  bool Load();
  // Writes the status bar and the view choices, making the file's folder
  // when needed; the file's other keys and sections are kept.
  void Save() const;
};

// The web settings as the file at path holds them now.
TWebSettings LoadWebSettings(const QString& path);

}  // namespace lumeno
