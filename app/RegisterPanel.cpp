// The "Register formats" panel: a check list of the picture extensions the
// program reads, and RegisterExt, which makes the program the current
// user's handler of the checked ones.
//
// On this desktop a file's handler belongs to its MIME type, not to an
// extension: making the program the default for image/jpeg because .jpe was
// checked would take every JPEG from its present handler. So the program
// becomes the default only for its own types and for types no installed
// program handles; a shared type keeps its handler and the program is added
// to the type's associations, offered under "Open with". Registering writes,
// all below the user's own folders:
//   $XDG_DATA_HOME/mime/packages/lumeno.xml   the types no one else defines
//   $XDG_DATA_HOME/applications/lumeno.desktop opens a file with this program
//   $XDG_DATA_HOME/icons/hicolor/scalable/apps/lumeno.svg
//   $XDG_CONFIG_HOME/mimeapps.list             defaults and added associations
// and then refreshes the MIME and desktop databases, which is how the file
// managers learn of the change.
#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include "desktop/FileTypes.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "desktop/RegisteredExtensions.h"

namespace lumeno {

namespace {

constexpr int ListColumns = 5;

// Writes text to path in one piece (the old file stays whole until the new
// one is complete); false when it cannot be written.
bool WriteWhole(const QString& path, const QByteArray& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text);
  return file.commit();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The MimeType= list of an earlier registration's desktop entry.
std::vector<std::string> RegisteredTypes(const QByteArray& entry) {
  std::vector<std::string> types;
  for (const QByteArray& line : entry.split('\n')) {
    if (!line.startsWith("MimeType=")) continue;
    for (const QByteArray& type : line.mid(9).split(';'))
      if (!type.trimmed().isEmpty()) types.push_back(type.trimmed().toStdString());
  }
  return types;
}

// The programs installed for each MIME type: the desktop entries of the
// applications folders (the user's first) that list the type, this
// program's own entry left out, and the defaults of the mimeapps.list files.
// An entry of the user's folder hides one of the same id below.
class TInstalledHandlers {
 public:
  TInstalledHandlers() {
    QSet<QString> seen;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
      QStringList entries;
      QDirIterator it(folder, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) entries << it.next();
      entries.sort();
      for (const QString& path : entries) {
        const QString id = QDir(folder).relativeFilePath(path).replace('/', '-');
        if (seen.contains(id)) continue;
        seen.insert(id);
        if (id == DesktopId) continue;
        const QByteArray text = ReadAll(path);
        if (text.contains("\nHidden=true")) continue;
        for (const std::string& type : RegisteredTypes(text)) Handlers[type].push_back(id.toStdString());
      }
    }
    QStringList lists;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
      lists << folder + "/mimeapps.list";
    for (const QString& folder : folders) lists << folder + "/mimeapps.list";
    for (const QString& list : lists) {
      bool defaults = false;
      for (const QByteArray& raw : ReadAll(list).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) defaults = line == "[Default Applications]";
        const int eq = line.indexOf('=');
        if (!defaults || eq <= 0) continue;
        const std::string type = line.left(eq).trimmed().toStdString();
        const QByteArray first = line.mid(eq + 1).split(';').value(0).trimmed();
        if (!first.isEmpty() && first != DesktopId && !Defaults.count(type))
          Defaults[type] = first.toStdString();
      }
    }
  }

  bool Handled(const std::string& type) const {
    return Defaults.count(type) || Handlers.count(type);
  }

  // The program the desktop opens files of the type with now, or empty.
  std::string Present(const std::string& type) const {
    if (auto it = Defaults.find(type); it != Defaults.end()) return it->second;
    if (auto it = Handlers.find(type); it != Handlers.end()) return it->second.front();
    return {};
  }

 private:
  std::map<std::string, std::vector<std::string>> Handlers;
  std::map<std::string, std::string> Defaults;
};

// Runs a database tool of the desktop on folder, when both exist. A missing
// tool leaves the databases as they are; nothing is reported.
void RunDatabaseTool(const QString& tool, const QString& folder) {
  if (!QFileInfo(folder).isDir()) return;
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) return;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, {folder});
  if (!process.waitForFinished(60000)) process.kill();
}

}  // namespace

void TForm1::CreateRegisterPanel() {
  const int margin = 30;
  auto* title = new QLabel("Register file extensions", RegisterPanel);
  title->setObjectName("RegisterTitle");
  title->setFont(WindowFont(20, true));
  title->setStyleSheet("color: #202020;");
  title->adjustSize();
  title->move(margin, 24);

  Label7 = new QLabel("0 formats", RegisterPanel);
  Label7->setObjectName("Label7");
  Label7->setFont(WindowFont(14));
  Label7->setStyleSheet("color: #606060;");
  Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label7->setGeometry(RegisterPanel->width() - margin - 240, 24, 240, title->height());

  CheckListBox1 = new QListWidget(RegisterPanel);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setFont(WindowFont(13));
  // Columns filled top to bottom, scrolled sideways.
  CheckListBox1->setFlow(QListView::TopToBottom);
  CheckListBox1->setWrapping(true);
  CheckListBox1->setResizeMode(QListView::Adjust);
  CheckListBox1->setUniformItemSizes(true);
  CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  CheckListBox1->setStyleSheet("QListWidget { border: 1px solid #d4d4d4; background: white; }");
  const int listTop = 70, listBottom = RegisterPanel->height() - 78;
  CheckListBox1->setGeometry(margin, listTop, RegisterPanel->width() - 2 * margin,
                             listBottom - listTop);
  const int columnWidth = (CheckListBox1->width() - 2) / ListColumns;
  CheckListBox1->setGridSize(QSize(columnWidth, 22));
  // The extensions in the list's sorted order; BW and CUT stand twice.
  for (std::string_view ext : RegisteredExtensions()) {
    auto* item = new QListWidgetItem(QString::fromLatin1(ext.data(), int(ext.size())));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(columnWidth, 22));
    CheckListBox1->addItem(item);
  }

  Panel4 = new TFlatButton("CANCEL", RegisterPanel);
  Panel4->setObjectName("Panel4");
  Panel4->setFont(WindowFont(14, true));
  Panel4->resize(110, 36);
  Panel4->move(RegisterPanel->width() - margin - Panel4->width(),
               RegisterPanel->height() - 26 - Panel4->height());
  Panel3 = new TFlatButton("REGISTER", RegisterPanel);
  Panel3->setObjectName("Panel3");
  Panel3->setFont(WindowFont(14, true));
  Panel3->resize(110, 36);
  Panel3->move(Panel4->x() - 12 - Panel3->width(), Panel4->y());
  connect(Panel3, &TFlatButton::clicked, this, &TForm1::Panel3Click);
  connect(Panel4, &TFlatButton::clicked, this, &TForm1::Panel4Click);
}

void TForm1::Registerformats1Click() {
  if (!RegisterListReady) {
    for (int i = 0; i < CheckListBox1->count(); ++i) {
      QListWidgetItem* item = CheckListBox1->item(i);
      const bool checked = RegisteredByDefault(item->text().toStdString());
      item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    RegisterListReady = true;
    Label7->setText("Supported: " + QString::number(CheckListBox1->count()) + "+ formats");
  }
  Resizer();
  AboutPanel->hide();
  KeysPanel->hide();
  RegisterPanel->show();
  RegisterPanel->raise();
}

void TForm1::Panel3Click() { RegisterExt(); }

void TForm1::Panel4Click() { RegisterPanel->hide(); }

void TForm1::RegisterExt() {
  const QString program =
      RegisterProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : RegisterProgramPath;
  std::vector<std::string> checked;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i)->checkState() == Qt::Checked)
      checked.push_back(CheckListBox1->item(i)->text().toStdString());
  // An item listed twice gives its type once.
  const std::vector<TFileType> types = FileTypesOf(checked);

  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString configHome =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString entryPath = dataHome + "/applications/" + DesktopId;
  if (!types.empty() && !dataHome.isEmpty() && !configHome.isEmpty()) {
    const TInstalledHandlers installed;
    const std::vector<std::string> defaults =
        TypesToMakeDefault(types, [&](const std::string& type) { return installed.Handled(type); });
    std::vector<std::string> shared;
    for (const std::string& type : MimeTypesOf(types))
      if (std::find(defaults.begin(), defaults.end(), type) == defaults.end()) shared.push_back(type);
    // Types registered before stay registered: there is no command that
    // takes a registration back, so a later, shorter list only adds. The
    // entry names the types it is the default for; the shared ones reach it
    // through the added associations, so that the desktop's lists of
    // candidates do not put it before the present handler.
    std::vector<std::string> entryTypes = defaults;
    std::vector<TFileType> own;
    for (const TFileType& t : types)
      if (t.Own) own.push_back(t);
    for (const std::string& type : RegisteredTypes(ReadAll(entryPath))) {
      if (std::find(entryTypes.begin(), entryTypes.end(), type) != entryTypes.end()) continue;
      entryTypes.push_back(type);
      const std::string prefix = "image/x-lumeno-";
      if (type.rfind(prefix, 0) == 0) {
        TFileType earlier = FileTypeOf(type.substr(prefix.size()));
        if (earlier.Own && earlier.MimeType == type) own.push_back(earlier);
      }
    }
    // Each file on its own: one that cannot be written is left out.
    WriteWhole(dataHome + "/mime/packages/" + MimePackageName,
               QByteArray::fromStdString(MimePackageXml(own)));
    WriteWhole(entryPath, QByteArray::fromStdString(DesktopEntryText(
                              QuoteExecArgument(program.toStdString()), "", entryTypes)));
    WriteWhole(dataHome + "/icons/hicolor/scalable/apps/lumeno.svg",
               ReadAll(":/icons/lumeno.svg"));
    const QString listPath = configHome + "/mimeapps.list";
    std::string list = MergeDefaultApplications(ReadAll(listPath).toStdString(), defaults, DesktopId);
    if (!shared.empty())
      list = MergeAddedAssociations(list, shared, DesktopId,
                                    [&](const std::string& type) { return installed.Present(type); });
    WriteWhole(listPath, QByteArray::fromStdString(list));
  }

  // Tell the desktop: rebuild the MIME database and the desktop entries'
  // type cache.
  if (!dataHome.isEmpty()) {
    RunDatabaseTool("update-mime-database", dataHome + "/mime");
    RunDatabaseTool("update-desktop-database", dataHome + "/applications");
  }
  ++ShellNotifications;
  RegisterPanel->hide();

  // What was registered, in a box that does not hold up the window.
  const size_t registered = MimeTypesOf(types).size();
  auto* box = new QMessageBox(
      QMessageBox::Information, "Lumeno Desktop",
      QString("Registered %1 picture type%2").arg(registered).arg(registered == 1 ? "" : "s"),
      QMessageBox::Ok, this);
  box->setObjectName("RegisteredBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace lumeno
