// What the documents say is what the program does: one version number in
// the viewer, the About panel, lumeno-cli and the manual pages; the view
// choices' defaults in the README; where the settings file lives; and what
// ./run does with several files.
#include <QProcess>
#include <QRegularExpression>

#include "app/AboutPanel.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

QString ReadText(const QString& relative) {
  QFile file(QStringLiteral(LUMENO_SOURCE_DIR "/") + relative);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(relative));
  return QString::fromUtf8(file.readAll());
}

QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(20000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The paragraph of a README bullet that starts with start.
QString Bullet(const QString& text, const QString& start) {
  const qsizetype at = text.indexOf("- " + start);
  if (at < 0) return {};
  const qsizetype end = text.indexOf(QRegularExpression("\n(- |\n)"), at + 2);
  return text.mid(at, end < 0 ? -1 : end - at).simplified();
}

}  // namespace

class DocumentsTest : public QObject {
  Q_OBJECT

 private slots:
  void oneVersionEverywhere() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    const QString about = form->Label3->text();
    QVERIFY(about.startsWith("version "));
    const QString version = about.mid(8);
    QVERIFY2(QRegularExpression("^[0-9]+(\\.[0-9]+)+$").match(version).hasMatch(), qPrintable(about));
    QCOMPARE(VersionCaption(), about);
    QCOMPARE(Output(LUMENO_VIEWER, {"--version"}), "Lumeno Desktop " + version + "\n");
    QCOMPARE(Output(LUMENO_CLI, {"--version"}), "lumeno-cli (Lumeno Desktop) " + version + "\n");
    for (const char* page : {"data/man/lumeno.1", "data/man/lumeno-cli.1"}) {
      const QString header = ReadText(page).section('\n', 0, 0);
      QVERIFY2(header.startsWith(".TH ") && header.contains("\"Lumeno Desktop " + version + "\""),
               qPrintable(header));
    }
  }

  void readmeGivesTheViewChoicesDefaults() {
    const QString choices = Bullet(ReadText("README.md"), "\"View choices\"");
    QVERIFY(!choices.isEmpty());
    QVERIFY2(!choices.contains("all off"), qPrintable(choices));
    // Blending is the one choice on by default.
    const TViewChoices defaults;
    QVERIFY(defaults.Read.BlendInterlaced && !defaults.PixelAspect && !defaults.EnlargeSmall);
    QVERIFY2(choices.contains("\"Blend interlaced pictures\" is on by default"), qPrintable(choices));
  }

  void readmeSaysWhatRunDoesWithSeveralFiles() {
    const QString readme = ReadText("README.md").simplified();
    QVERIFY(readme.contains("given several, it opens the first and lists its folder"));
  }

  void manualNamesWhereTheSettingsLive() {
    const QString page = ReadText("data/man/lumeno.1");
    const qsizetype files = page.indexOf(".SH FILES");
    QVERIFY(files >= 0);
    const QString paragraph = page.mid(files, page.indexOf(".SH", files + 4) - files).simplified();
    // The user's configuration folder, unless a LumenoD.ini exists beside
    // the program (whether that folder is writable does not matter).
    QVERIFY2(paragraph.contains("$XDG_CONFIG_HOME/lumeno/LumenoD.ini"), qPrintable(paragraph));
    QVERIFY2(paragraph.contains("unless a .I LumenoD.ini exists beside the program"),
             qPrintable(paragraph));
    QVERIFY2(!paragraph.contains("writable"), qPrintable(paragraph));
    QTemporaryDir portable;
    QCOMPARE(DefaultSettingsPath(portable.path()).startsWith(portable.path()), false);
    WriteBytes(portable.filePath("LumenoD.ini"), "[LumenoD]\n");
    QCOMPARE(DefaultSettingsPath(portable.path()), portable.filePath("LumenoD.ini"));
  }
};

LUMENO_GUI_TEST_MAIN(DocumentsTest)
#include "DocumentsTest.moc"
