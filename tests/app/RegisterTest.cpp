// The register panel and what registering writes into the user's desktop
// folders. Every test points XDG_DATA_HOME and XDG_CONFIG_HOME at folders
// of its own, so nothing of the real user's desktop is touched.
#include <QListWidget>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "ViewerTestSupport.h"
#include "desktop/FileTypes.h"
#include "app/Widgets.h"
#include "desktop/RegisteredExtensions.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// A desktop tool the test needs: skipped when missing, a failure under CI.
#define REQUIRE_DESKTOP_TOOL(name)                                                  \
  if (QStandardPaths::findExecutable(name).isEmpty()) {                             \
    if (!qEnvironmentVariableIsEmpty("CI")) QFAIL(name " is not installed (required when CI is set)"); \
    QSKIP(name " is not installed");                                                \
  }

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below folder, relative to it.
QStringList FilesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}

// Runs xdg-mime as a desktop without a desktop environment would.
QString XdgMime(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_CURRENT_DESKTOP");
  env.remove("DESKTOP_SESSION");
  env.remove("KDE_FULL_SESSION");
  env.remove("GNOME_DESKTOP_SESSION_ID");
  process.setProcessEnvironment(env);
  process.start("xdg-mime", arguments);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList CheckedItems(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
  return out;
}

}  // namespace

class RegisterTest : public QObject {
  Q_OBJECT

  QTemporaryDir FHome;
  QString DataHome() const { return FHome.filePath("data"); }
  QString ConfigHome() const { return FHome.filePath("config"); }

 private slots:
  void init() {
    QVERIFY(FHome.isValid());
    QDir(DataHome()).removeRecursively();
    QDir(ConfigHome()).removeRecursively();
    QDir().mkpath(DataHome());
    QDir().mkpath(ConfigHome());
    qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
  }

  // The table of established types agrees with the system's MIME database:
  // a type of ours with a full glob for an extension the database knows
  // would make its files ambiguous, and a wrong established type would
  // register nothing useful.
  void typesAgreeWithTheSharedDatabase() {
    if (!QFileInfo("/usr/share/mime/packages/freedesktop.org.xml").exists())
      QSKIP("no shared MIME database");
    QMimeDatabase db;
    for (std::string_view ext : RegisteredExtensions()) {
      const TFileType type = FileTypeOf(ext);
      const QString name = "x." + QString::fromLatin1(ext.data(), int(ext.size())).toLower();
      const QList<QMimeType> known = db.mimeTypesForFileName(name);
      if (type.Own) {
        if (type.Glob == TGlobClaim::Normal)
          QVERIFY2(known.isEmpty(), qPrintable(name + " is known as " + known.value(0).name()));
      } else if (type.Extension != "SYS") {  // a Windows bitmap, known by its signature
        bool found = false;
        for (const QMimeType& m : known) found |= m.name() == QString::fromStdString(type.MimeType);
        QVERIFY2(found, qPrintable(name));
      }
    }
    QCOMPARE(QString::fromStdString(FileTypeOf("RAW").MimeType), QString("image/x-lumeno-raw"));
  }

  void listIsPreparedOnceAndKeepsTheChecks() {
    QTemporaryDir folder;
    auto form = ShownForm(folder);
    QCOMPARE(form->Label7->text(), QString("0 formats"));
    // The original 250 items, then the extensions added since.
    QCOMPARE(form->CheckListBox1->count(), int(RegisteredExtensions().size()));
    QVERIFY(form->CheckListBox1->count() > 250);
    QCOMPARE(form->CheckListBox1->item(249)->text(), QString("YUV"));
    QVERIFY(form->Registerformats1->isEnabled());
    form->Registerformats1->trigger();
    QVERIFY(form->RegisterPanel->isVisible());
    QCOMPARE(form->Label7->text(),
             QString("Supported: %1+ formats").arg(form->CheckListBox1->count()));
    QCOMPARE(form->RegisterPanel->size(), QSize(585, 369));

    QStringList items;
    for (int i = 0; i < form->CheckListBox1->count(); ++i) items << form->CheckListBox1->item(i)->text();
    QCOMPARE(items.count("BW"), 2);
    QCOMPARE(items.count("CUT"), 2);
    QCOMPARE(items.first(), QString("2BP"));
    QCOMPARE(items.last(), QString::fromLatin1(RegisteredExtensions().back().data(),
                                               int(RegisteredExtensions().back().size())));
    QStringList unchecked = items;
    for (const QString& c : CheckedItems(form->CheckListBox1)) unchecked.removeOne(c);
    unchecked.sort();
    QCOMPARE(unchecked, (QStringList{"BMP", "GIF", "JPEG", "JPG", "PNG", "SCR"}));

    // Marks the user set survive CANCEL and showing the panel again.
    const int koa = items.indexOf("KOA");
    form->CheckListBox1->item(koa)->setCheckState(Qt::Unchecked);
    form->CheckListBox1->item(items.indexOf("PNG"))->setCheckState(Qt::Checked);
    form->Panel4Click();
    QVERIFY(!form->RegisterPanel->isVisible());
    QVERIFY(FilesBelow(FHome.path()).isEmpty());
    form->Registerformats1Click();
    QCOMPARE(form->CheckListBox1->item(koa)->checkState(), Qt::Unchecked);
    QCOMPARE(form->CheckListBox1->item(items.indexOf("PNG"))->checkState(), Qt::Checked);
    QCOMPARE(form->Panel3->Caption(), QString("REGISTER"));
    QCOMPARE(form->Panel4->Caption(), QString("CANCEL"));
  }

  void nothingCheckedWritesNothingButNotifies() {
    QTemporaryDir folder;
    auto form = ShownForm(folder);
    form->Registerformats1Click();
    for (int i = 0; i < form->CheckListBox1->count(); ++i)
      form->CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(form->Panel3, Qt::LeftButton);
    QCOMPARE(form->ShellNotifications, 1);
    QVERIFY(!form->RegisterPanel->isVisible());
    QCOMPARE(FilesBelow(FHome.path()), QStringList());
    auto* box = form->findChild<QMessageBox*>("RegisteredBox");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("Registered 0 picture types"));
  }

  // The default checks, a program path with a space, and a mimeapps.list
  // that already gives PNG and a text type to other programs.
  void registeringMakesTheDesktopOpenThePictures() {
    REQUIRE_DESKTOP_TOOL("update-mime-database");
    REQUIRE_DESKTOP_TOOL("update-desktop-database");
    REQUIRE_DESKTOP_TOOL("xdg-mime");
    REQUIRE_DESKTOP_TOOL("desktop-file-validate");
    const QString before =
        "[Added Associations]\nimage/png=gimp.desktop;\n\n"
        "[Default Applications]\nimage/png=viewer.desktop;\ntext/plain=editor.desktop;\n"
        "image/x-lumeno-koa=old.desktop;\n";
    WriteBytes(ConfigHome() + "/mimeapps.list", before.toUtf8());
    QDir().mkpath(DataHome() + "/applications");
    WriteBytes(DataHome() + "/applications/viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n");

    QTemporaryDir folder;
    auto form = ShownForm(folder);
    // A stand-in program in a folder whose name needs quoting: it notes the
    // arguments it was started with.
    const QString program = folder.filePath("Lumeno Desktop $1/lumeno");
    const QString argsFile = folder.filePath("args.txt");
    QDir().mkpath(QFileInfo(program).path());
    WriteBytes(program, ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + argsFile + "'\n").toUtf8());
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    form->RegisterProgramPath = program;
    form->Registerformats1Click();
    form->Panel3Click();
    QVERIFY(!form->RegisterPanel->isVisible());
    QCOMPARE(form->ShellNotifications, 1);

    const QString entryPath = DataHome() + "/applications/lumeno.desktop";
    const QByteArray entry = ReadFile(entryPath);
    QVERIFY2(entry.contains("\nExec=\"" + folder.path().toUtf8() + "/Lumeno Desktop \\\\$1/lumeno\" %f\n"),
             entry.constData());
    QProcess validate;
    validate.start("desktop-file-validate", {entryPath});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

    // Opening a .koa file the way the desktop does starts the program with
    // the file's path as its only argument.
    const QString koa = WriteBytes(folder.filePath("a picture.koa"), QByteArray(10003, '\0'));
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
      QProcess launch;
      launch.start("gio", {"launch", entryPath, koa});
      QVERIFY(launch.waitForFinished(30000));
      QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(argsFile).size() > 0, 10000);
      QCOMPARE(QString::fromUtf8(ReadFile(argsFile)), "1\n" + koa + "\n");
    } else if (!qEnvironmentVariableIsEmpty("CI")) {
      QFAIL("gio is not installed (required when CI is set)");
    }

    // BW stands twice in the list and once in the package.
    const QByteArray package = ReadFile(DataHome() + "/mime/packages/lumeno.xml");
    QCOMPARE(package.count("type=\"image/x-lumeno-bw\""), 1);
    QVERIFY(package.contains("<glob pattern=\"*.b&amp;w\"/>"));
    // Types the database already has are not defined again.
    QVERIFY(!package.contains("image/x-tga"));

    QCOMPARE(XdgMime({"query", "filetype", koa}), QString("image/x-lumeno-koa"));
    // xdg-mime takes the first word of the Exec line as the program and
    // names the entry only when that exists: register a plain path again.
    form->RegisterProgramPath = QString::fromUtf8(LUMENO_VIEWER);
    form->RegisterExt();
    QCOMPARE(XdgMime({"query", "filetype", koa}), QString("image/x-lumeno-koa"));
    QCOMPARE(XdgMime({"query", "default", "image/x-lumeno-koa"}), QString("lumeno.desktop"));
    // PNG was not checked; C headers are not ours to take.
    QCOMPARE(XdgMime({"query", "default", "image/png"}), QString("viewer.desktop"));
    QVERIFY(!entry.contains("text/x-chdr"));
    const QString after = QString::fromUtf8(ReadFile(ConfigHome() + "/mimeapps.list"));
    QVERIFY2(after.startsWith("[Added Associations]\nimage/png=gimp.desktop;\n"), qPrintable(after));
    QVERIFY(after.contains("\n\n[Default Applications]\nimage/png=viewer.desktop;\n"
                           "text/plain=editor.desktop;\nimage/x-lumeno-koa=lumeno.desktop;\n"));
    QCOMPARE(after.count("image/x-lumeno-koa="), 1);

    // A later, shorter registration keeps what was registered before.
    for (int i = 0; i < form->CheckListBox1->count(); ++i)
      form->CheckListBox1->item(i)->setCheckState(
          form->CheckListBox1->item(i)->text() == "NEO" ? Qt::Checked : Qt::Unchecked);
    form->RegisterExt();
    QVERIFY(ReadFile(entryPath).contains("image/x-lumeno-koa;"));
    QVERIFY(ReadFile(DataHome() + "/mime/packages/lumeno.xml").contains("*.koa"));
    QCOMPARE(XdgMime({"query", "filetype", koa}), QString("image/x-lumeno-koa"));
  }

  // With its default check marks, registering leaves JPEG (checked through
  // .jpe) and every other type an installed program handles to that
  // program: only the program's own types and unhandled ones become its
  // defaults; the shared ones are offered under "Open with".
  void defaultChecksKeepThePresentHandlers() {
    REQUIRE_DESKTOP_TOOL("update-desktop-database");
    REQUIRE_DESKTOP_TOOL("xdg-mime");
    // The installed programs: one viewer of JPEG and TGA pictures.
    // (xdg-mime splits XDG_DATA_DIRS at spaces too: a folder without any.)
    QTemporaryDir systemDir(QDir::tempPath() + "/lumeno-handlers-XXXXXX");
    const QString system = systemDir.path();
    QDir().mkpath(system + "/applications");
    WriteBytes(system + "/applications/jpegviewer.desktop",
               "[Desktop Entry]\nType=Application\nName=JPEG Viewer\nExec=true %f\n"
               "MimeType=image/jpeg;image/x-tga;\n");
    QProcess::execute("update-desktop-database", {system + "/applications"});
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    const QString jpegBefore = XdgMime({"query", "default", "image/jpeg"});
    QCOMPARE(jpegBefore, QString("jpegviewer.desktop"));

    QTemporaryDir folder;
    auto form = ShownForm(folder);
    form->RegisterProgramPath = QString::fromUtf8(LUMENO_VIEWER);
    form->Registerformats1Click();
    QVERIFY(CheckedItems(form->CheckListBox1).contains("JPE"));
    form->Panel3Click();
    QPointer<QMessageBox> box = form->findChild<QMessageBox*>("RegisteredBox");
    std::vector<std::string> checked;
    for (const QString& item : CheckedItems(form->CheckListBox1)) checked.push_back(item.toStdString());
    const size_t registered = MimeTypesOf(FileTypesOf(checked)).size();
    QVERIFY(registered > 200);
    QVERIFY(box);
    QCOMPARE(box->text(), QString("Registered %1 picture types").arg(registered));
    box->close();

    QCOMPARE(XdgMime({"query", "default", "image/jpeg"}), jpegBefore);
    QCOMPARE(XdgMime({"query", "default", "image/x-tga"}), QString("jpegviewer.desktop"));
    QCOMPARE(XdgMime({"query", "default", "image/x-lumeno-koa"}), QString("lumeno.desktop"));
    // No one here handles IFF pictures: they are the program's to take.
    QCOMPARE(XdgMime({"query", "default", "image/x-ilbm"}), QString("lumeno.desktop"));
    // Desktops that take the first added association as the default (GLib)
    // find the present handler first.
    const QString list = QString::fromUtf8(ReadFile(ConfigHome() + "/mimeapps.list"));
    QVERIFY2(list.contains("\nimage/jpeg=jpegviewer.desktop;lumeno.desktop;\n"), qPrintable(list));
    QString defaults = list.mid(list.indexOf("[Default Applications]") + 1);
    defaults = defaults.left(defaults.indexOf('['));
    QVERIFY(!defaults.contains("image/jpeg"));
    QVERIFY(!defaults.contains("image/x-tga"));
    QVERIFY(!list.contains("image/x-panasonic-rw"));
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
      QProcess gio;
      gio.start("gio", {"mime", "image/jpeg"});
      QVERIFY(gio.waitForFinished(30000));
      const QString out = QString::fromUtf8(gio.readAllStandardOutput());
      QVERIFY2(out.section('\n', 0, 0).contains("jpegviewer.desktop"), qPrintable(out));
      QVERIFY2(out.contains("lumeno.desktop"), qPrintable(out));
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
  }

  void addedAssociationsKeepTheirOrder() {
    const auto present = [](const std::string& type) {
      return type == "image/jpeg" ? std::string("viewer.desktop") : std::string();
    };
    QCOMPARE(QString::fromStdString(MergeAddedAssociations(
                 "[Added Associations]\nimage/x-tga=gimp.desktop;\n\n[Default Applications]\n"
                 "image/x-tga=gimp.desktop;\n",
                 {"image/x-tga", "image/jpeg", "image/x-rgb"}, "lumeno.desktop", present)),
             QString("[Added Associations]\nimage/x-tga=gimp.desktop;lumeno.desktop;\n"
                     "image/jpeg=viewer.desktop;lumeno.desktop;\nimage/x-rgb=lumeno.desktop;\n\n"
                     "[Default Applications]\nimage/x-tga=gimp.desktop;\n"));
    // Twice adds nothing.
    const std::string once = MergeAddedAssociations("", {"image/jpeg"}, "lumeno.desktop", present);
    QCOMPARE(MergeAddedAssociations(once, {"image/jpeg"}, "lumeno.desktop", present), once);
  }

  void execArgumentsAreQuoted() {
    struct Case {
      const char* Path;
      const char* Exec;
    };
    const Case cases[] = {
        {"/opt/lumeno/lumeno", "/opt/lumeno/lumeno"},
        {"/opt/lumeno/50%/lumeno", "/opt/lumeno/50%%/lumeno"},
        {"/home/a b/lumeno", R"("/home/a b/lumeno")"},
        // Inside quotes ", `, $ and \ take a backslash; the value escape
        // then doubles every backslash. A percent sign is doubled.
        {"/x/\"q\"/$HOME/`id`/lumeno", R"("/x/\\"q\\"/\\$HOME/\\`id\\`/lumeno")"},
        {"/x/back\\slash/100%/lumeno", R"("/x/back\\\\slash/100%%/lumeno")"},
        {"/x/it\'s (1)/a;b", "\"/x/it\'s (1)/a;b\""},
        {"/x/new\nline", R"("/x/new\nline")"},
    };
    for (const Case& c : cases) QCOMPARE(QString::fromStdString(QuoteExecArgument(c.Path)), QString(c.Exec));
  }

  void defaultsMergeKeepsOtherSections() {
    const std::string merged = MergeDefaultApplications(
        "# mine\n[Default Applications]\nimage/x-tga=gimp.desktop;\n\n[Removed Associations]\n"
        "image/x-tga=foo.desktop;\n",
        {"image/x-tga", "image/x-lumeno-neo"}, "lumeno.desktop");
    QCOMPARE(QString::fromStdString(merged),
             QString("# mine\n[Default Applications]\nimage/x-tga=lumeno.desktop;\n"
                     "image/x-lumeno-neo=lumeno.desktop;\n\n[Removed Associations]\n"
                     "image/x-tga=foo.desktop;\n"));
    QCOMPARE(QString::fromStdString(MergeDefaultApplications("", {"image/x-a"}, "l.desktop")),
             QString("[Default Applications]\nimage/x-a=l.desktop;\n"));
    // A list without the section gets it at its end, after a blank line:
    // the defaults never land in the section before.
    QCOMPARE(QString::fromStdString(MergeDefaultApplications(
                 "[Added Associations]\nimage/png=gimp.desktop;\n", {"image/x-a"}, "l.desktop")),
             QString("[Added Associations]\nimage/png=gimp.desktop;\n\n"
                     "[Default Applications]\nimage/x-a=l.desktop;\n"));
  }

};

LUMENO_GUI_TEST_MAIN(RegisterTest)
#include "RegisterTest.moc"
