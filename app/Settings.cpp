/*
 * Carries the settings between the INI file, a TSettings object and the window.
 * TForm1::LoadSettings fills the object through Load and then pushes the values into the widgets;
 * SaveSettings first takes the status bar's state back from the window and then calls Save. Load
 * turns bad text into defaults and holds numbers within their ranges, so the rest of the program
 * gets usable values. Save writes a smaller set of keys than Load reads: the online services' keys
 * are read here but not written.
 */
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

namespace {

// In the keys below, the part before the slash is the INI section and the part after it the key
// within that section.
constexpr const char* SettingsFileName = "LumenoD.ini";
constexpr const char* StatusbarKey = "LumenoD/Statusbar";
constexpr const char* PixelAspectKey = "LumenoD/PixelAspect";
constexpr const char* EnlargeSmallKey = "LumenoD/EnlargeSmall";
constexpr const char* C64PaletteKey = "LumenoD/C64Palette";
constexpr const char* BlendInterlacedKey = "LumenoD/BlendInterlaced";
constexpr const char* FittedColorsKey = "LumenoD/FittedColors";
constexpr const char* SortByKey = "LumenoD/SortBy";
constexpr const char* SortDescendingKey = "LumenoD/SortDescending";
constexpr const char* SlideshowSecondsKey = "LumenoD/SlideshowSeconds";
// Recent files: LumenoD/Recent1 (the newest) to LumenoD/Recent10.
QString RecentKey(int n) { return QString("LumenoD/Recent%1").arg(n); }

QString BaseAddress(const QSettings& ini, const char* key, const char* byDefault) {
  QString value = ini.value(key).toString().trimmed();
  if (value.isEmpty()) value = byDefault;
  while (value.endsWith('/')) value.chop(1);
  return value;
}

}  // namespace

QString DefaultSettingsPath(const QString& executableFolder) {
  // A settings file beside the program makes a portable copy: it keeps its
  // settings with it.
  if (!executableFolder.isEmpty()) {
    const QString portable = QDir(executableFolder).filePath(SettingsFileName);
    if (QFileInfo(portable).isFile()) return portable;
  }
  // Otherwise the settings are the user's: $XDG_CONFIG_HOME/lumeno, by
  // default ~/.config/lumeno. An installed program's folder (/usr/bin,
  // ~/.local/bin) is no place for them.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QString("lumeno/") + SettingsFileName);
}

// A missing key gives an empty string, which toInt rejects through ok, so it takes the same path
// as unreadable text. "2" and "-1" are true, "0" is false, and "true" gives byDefault.
bool ReadIniBool(const QSettings& ini, const char* key, bool byDefault) {
  bool ok = false;
  const int value = ini.value(key).toString().trimmed().toInt(&ok);
  return ok ? value != 0 : byDefault;
}

bool TSettings::Load() {
  if (Path.isEmpty() || !QFileInfo(Path).isFile()) return false;
  const QSettings ini(Path, QSettings::IniFormat);
  Statusbar = ReadIniBool(ini, StatusbarKey, false);

  ViewChoices.PixelAspect = ReadIniBool(ini, PixelAspectKey, false);
  ViewChoices.EnlargeSmall = ReadIniBool(ini, EnlargeSmallKey, false);
  ViewChoices.Read.BlendInterlaced = ReadIniBool(ini, BlendInterlacedKey, true);
  ViewChoices.FittedColors = ReadIniBool(ini, FittedColorsKey, false);
  ViewChoices.Read.C64Palette =
      C64PaletteFromName(ini.value(C64PaletteKey).toString().trimmed().toStdString());

  bool number = false;
  const int sortBy = ini.value(SortByKey).toString().trimmed().toInt(&number);
  // The number in the file is the enumerator's own value, so renumbering TSortKey would change the
  // meaning of files already saved. The range check comes before the cast: 3 or -1 falls back to
  // Name.
  Sort.Key = number && sortBy >= 0 && sortBy <= 2 ? TSortKey(sortBy) : TSortKey::Name;
  Sort.Descending = ReadIniBool(ini, SortDescendingKey, false);
  const int seconds = ini.value(SlideshowSecondsKey).toString().trimmed().toInt(&number);
  // 0 becomes 1 and 5000 becomes 3600, while text that is no number gives 4.
  SlideshowSeconds = number ? std::clamp(seconds, 1, 3600) : DefaultSlideshowSeconds;
  RecentFiles.clear();
  for (int n = 1; n <= MaxRecentFiles; ++n) {
    const QString path = ini.value(RecentKey(n)).toString();
    // Gaps and repeats close up: with only Recent1 and Recent3 set, the list has two entries.
    // Paths are not trimmed, as a file name may hold spaces at its ends.
    if (!path.isEmpty() && !RecentFiles.contains(path)) RecentFiles << path;
  }

  Web.SiteAddress = BaseAddress(ini, SiteAddressKey, DefaultSiteAddress);
  Web.ScreenshotService = BaseAddress(ini, ScreenshotServiceKey, DefaultScreenshotService);
  Web.PlayerSha256 = ini.value(PlayerSha256Key).toString().trimmed().toLower();
  bool ok = false;
  const int timeout = ini.value(NetTimeoutKey).toString().trimmed().toInt(&ok);
  // Unlike the values above, an unreadable time-out leaves the member as it was, which is the
  // default in a new object.
  if (ok) Web.TimeoutMs = std::clamp(timeout, 100, 600000);
  return true;
}

void TSettings::Save() const {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QSettings ini(Path, QSettings::IniFormat);
  // Booleans are stored as 1 or 0 because ReadIniBool parses a whole number; a bool stored
  // directly would be written as "true" or "false" and read back as the default.
  ini.setValue(StatusbarKey, Statusbar ? 1 : 0);
  ini.setValue(PixelAspectKey, ViewChoices.PixelAspect ? 1 : 0);
  ini.setValue(EnlargeSmallKey, ViewChoices.EnlargeSmall ? 1 : 0);
  ini.setValue(BlendInterlacedKey, ViewChoices.Read.BlendInterlaced ? 1 : 0);
  ini.setValue(FittedColorsKey, ViewChoices.FittedColors ? 1 : 0);
  const std::string_view name = C64PaletteName(ViewChoices.Read.C64Palette);
  ini.setValue(C64PaletteKey, QString::fromLatin1(name.data(), qsizetype(name.size())));
  ini.setValue(SortByKey, int(Sort.Key));
  ini.setValue(SortDescendingKey, Sort.Descending ? 1 : 0);
  ini.setValue(SlideshowSecondsKey, SlideshowSeconds);
  for (int n = 1; n <= MaxRecentFiles; ++n) {
    // Slots past the end of the list are removed, or entries of an earlier, longer list would
    // return at the next Load.
    if (n <= RecentFiles.size())
      ini.setValue(RecentKey(n), RecentFiles[n - 1]);
    else
      ini.remove(RecentKey(n));
  }
  ini.sync();
}

void TSettings::AddRecentFile(const QString& path) {
  RecentFiles.removeAll(path);
  RecentFiles.prepend(path);
  while (RecentFiles.size() > MaxRecentFiles) RecentFiles.removeLast();
}

// Works on a temporary object, so the window's own settings stay untouched. Load's result can be
// ignored: without a file, Web still holds its defaults.
TWebSettings LoadWebSettings(const QString& path) {
  TSettings settings(path);
  settings.Load();
  return settings.Web;
}

void TForm1::LoadSettings() {
  // Without the file nothing changes: the status bar stays hidden.
  if (!Settings.Load()) return;
  StatusPanel->setVisible(Settings.Statusbar);
  Statusbar1->setChecked(Settings.Statusbar);
  ImgView321->SetPixelAspectShown(Settings.ViewChoices.PixelAspect);
  SetFolderSort(Settings.Sort);
  UpdateViewChoicesMenu();
}

void TForm1::SaveSettings() {
  // Full screen hides the status bar only for a while: store the user's choice.
  Settings.Statusbar = IsFullscreen() ? SavedStatusVisible : !StatusPanel->isHidden();
  Settings.Save();
}

}  // namespace lumeno
