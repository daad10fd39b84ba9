// The settings file LumenoD.ini: section LumenoD, key Statusbar (1 or 0).
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

namespace {

constexpr const char* SettingsFileName = "LumenoD.ini";
constexpr const char* StatusbarKey = "LumenoD/Statusbar";

// A boolean as an INI file stores it: a whole number, non-zero for true.
// Anything else is the default.
bool ReadBool(const QSettings& ini, const char* key, bool byDefault) {
  bool ok = false;
  const int value = ini.value(key).toString().trimmed().toInt(&ok);
  return ok ? value != 0 : byDefault;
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

void TForm1::LoadSettings() {
  // Without the file nothing changes: the status bar stays hidden.
  if (!QFileInfo::exists(SettingsPath)) return;
  QSettings ini(SettingsPath, QSettings::IniFormat);
  const bool shown = ReadBool(ini, StatusbarKey, false);
  StatusPanel->setVisible(shown);
  Statusbar1->setChecked(shown);
  LoadViewChoices(ini);
}

void TForm1::SaveSettings() {
  QDir().mkpath(QFileInfo(SettingsPath).absolutePath());
  QSettings ini(SettingsPath, QSettings::IniFormat);
  // Full screen hides the status bar only for a while: store the user's choice.
  const bool shown = IsFullscreen() ? SavedStatusVisible : !StatusPanel->isHidden();
  ini.setValue(StatusbarKey, shown ? 1 : 0);
  SaveViewChoices(ini);
  ini.sync();
}

}  // namespace lumeno
