// The settings file on its own, without a window: what is read from
// LumenoD.ini, what is written back, and what is kept.
#include <QSettings>

#include "ViewerTestSupport.h"
#include "app/Settings.h"

using namespace lumeno;
using namespace lumeno::test;

// Each case builds its own temporary folder and hands TSettings a path inside it, so no case sees
// another's file. Input is written as raw text with WriteBytes, which tests Load without relying
// on Save; the two saving cases then go the other way and read back what Save wrote.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Load reports false when there is nothing to read, but the object must still be usable: its
  // fields hold the defaults.
  void withoutTheFileEverythingIsItsDefault() {
    QTemporaryDir dir;
    TSettings settings(dir.filePath("LumenoD.ini"));
    QVERIFY(!settings.Load());
    QVERIFY(!settings.Statusbar);
    QVERIFY(!settings.ViewChoices.PixelAspect && !settings.ViewChoices.EnlargeSmall);
    // Compared with a fresh TReadOptions rather than with listed values, so a new read option is
    // covered without a change here.
    QVERIFY(settings.ViewChoices.Read == TReadOptions{});
    QCOMPARE(settings.Web.SiteAddress, QString(DefaultSiteAddress));
    QCOMPARE(settings.Web.ScreenshotService, QString(DefaultScreenshotService));
    QCOMPARE(settings.Web.TimeoutMs, DefaultNetTimeoutMs);
    QVERIFY(settings.Web.PlayerSha256.isEmpty());
    // A folder of that name is no settings file.
    QVERIFY(QDir(dir.path()).mkdir("Folder.ini"));
    QVERIFY(!TSettings(dir.filePath("Folder.ini")).Load());
    QVERIFY(!TSettings(QString()).Load());
  }

  // Every boolean key is read by the same rule: a whole number, non-zero
  // for true; anything else is the key's default.
  void booleansAreWholeNumbers_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("read");  // -1: the default
    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("other number") << QByteArray("7") << 1;
    QTest::newRow("negative") << QByteArray("-1") << 1;
    QTest::newRow("spaces") << QByteArray(" 0 ") << 0;
    QTest::newRow("word") << QByteArray("yes") << -1;
    // A key that is present but has no value counts as not a number, not as zero: BlendInterlaced
    // must then come out true.
    QTest::newRow("empty") << QByteArray("") << -1;
  }
  void booleansAreWholeNumbers() {
    QFETCH(QByteArray, value);
    QFETCH(int, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("LumenoD.ini");
    // The same value goes to four keys at once, so a key parsed by a rule of its own fails its
    // row.
    WriteBytes(path, "[LumenoD]\nStatusbar=" + value + "\nPixelAspect=" + value +
                         "\nEnlargeSmall=" + value + "\nBlendInterlaced=" + value + "\n");
    TSettings settings(path);
    QVERIFY(settings.Load());
    QCOMPARE(settings.Statusbar, read < 0 ? false : read == 1);
    QCOMPARE(settings.ViewChoices.PixelAspect, read < 0 ? false : read == 1);
    QCOMPARE(settings.ViewChoices.EnlargeSmall, read < 0 ? false : read == 1);
    // The one key of the four whose default is true. For "yes" the three above must be false and
    // this one true, which tells falling back to the default from simply reading false.
    QCOMPARE(settings.ViewChoices.Read.BlendInterlaced, read < 0 ? true : read == 1);
  }

  void oneReadTakesEveryKey() {
    QTemporaryDir dir;
    const QString path = dir.filePath("LumenoD.ini");
    // The second Statusbar, under [Other], comes last and says 0: a reader that ignored sections
    // would end with false.
    WriteBytes(path,
               "[LumenoD]\nStatusbar=1\nC64Palette=Colodore\n"
               "SiteAddress=https://site.test///\nScreenshotService= https://shots.test \n"
               "PlayerSha256=ABCDEF\nNetTimeout=5\n"
               "[Other]\nStatusbar=0\n");
    TSettings settings(path);
    QVERIFY(settings.Load());
    QVERIFY(settings.Statusbar);
    QVERIFY(settings.ViewChoices.Read.C64Palette == C64PaletteChoice::Colodore);
    QCOMPARE(settings.Web.SiteAddress, QString("https://site.test"));
    QCOMPARE(settings.Web.ScreenshotService, QString("https://shots.test"));
    QCOMPARE(settings.Web.PlayerSha256, QString("abcdef"));
    QCOMPARE(settings.Web.TimeoutMs, 100);  // held at the shortest time-out
    // The upper limit and an unknown palette name. A new object reads the rewritten file, so
    // nothing from the first load can carry over.
    WriteBytes(path, "[LumenoD]\nNetTimeout=99999999\nC64Palette=Sepia\n");
    TSettings again(path);
    QVERIFY(again.Load());
    QCOMPARE(again.Web.TimeoutMs, 600000);
    QVERIFY(again.ViewChoices.Read.C64Palette == TReadOptions{}.C64Palette);
    // The shortcut that loads only the web settings must keep the same limits: 99999999 becomes
    // 600000 here too.
    QCOMPARE(LoadWebSettings(path).TimeoutMs, 600000);
  }

  // Saving writes the window's choices and keeps the user's keys: the web
  // addresses are never written by the program, and other sections stay.
  void savingKeepsWhatItDoesNotOwn() {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/LumenoD.ini");
    QVERIFY(QDir().mkpath(dir.filePath("sub/folder")));
    WriteBytes(path, "[LumenoD]\nSiteAddress=https://site.test\nNetTimeout=700\n[Other]\nKey=kept\n");
    TSettings settings(path);
    // Loaded before the changes, so Save runs on settings that came from an existing file.
    QVERIFY(settings.Load());
    settings.Statusbar = true;
    settings.ViewChoices.EnlargeSmall = true;
    settings.ViewChoices.Read.BlendInterlaced = false;
    settings.ViewChoices.Read.C64Palette = C64PaletteChoice::Colodore;
    settings.Web.SiteAddress = "https://changed.test";  // read-only to the program
    settings.Save();

    // Read back with QSettings instead of TSettings, so a mistake shared by Load and Save cannot
    // hide itself.
    const QSettings ini(path, QSettings::IniFormat);
    // Booleans must be written as 1 and 0: a word such as "true" is not a whole number and would
    // load as the default.
    QCOMPARE(ini.value("LumenoD/Statusbar").toString(), QString("1"));
    QCOMPARE(ini.value("LumenoD/PixelAspect").toString(), QString("0"));
    QCOMPARE(ini.value("LumenoD/EnlargeSmall").toString(), QString("1"));
    QCOMPARE(ini.value("LumenoD/BlendInterlaced").toString(), QString("0"));
    QCOMPARE(ini.value("LumenoD/C64Palette").toString(), QString("Colodore"));
    QCOMPARE(ini.value("LumenoD/SiteAddress").toString(), QString("https://site.test"));
    QCOMPARE(ini.value("LumenoD/NetTimeout").toString(), QString("700"));
    QCOMPARE(ini.value("Other/Key").toString(), QString("kept"));

    TSettings again(path);
    QVERIFY(again.Load());
    QVERIFY(again.Statusbar && again.ViewChoices.EnlargeSmall && !again.ViewChoices.PixelAspect);
    QVERIFY(again.ViewChoices.Read == settings.ViewChoices.Read);
  }

  // Neither config nor lumeno exists yet, and Load is not called first: Save has to create both
  // levels and the file from defaults plus the one change.
  void savingMakesTheFolder() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config/lumeno/LumenoD.ini");
    TSettings settings(path);
    settings.Statusbar = true;
    settings.Save();
    TSettings again(path);
    QVERIFY(again.Load());
    QVERIFY(again.Statusbar);
  }
};

LUMENO_GUI_TEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
