// The "Register formats" panel: a check list of the picture extensions the
// program reads, and RegisterExt, which makes the program the current
// user's handler of the checked ones.
//
// On this desktop a file's handler belongs to its MIME type. Registering
// writes, all below the user's own folders:
//   $XDG_DATA_HOME/mime/packages/lumeno.xml   the types no one else defines
//   $XDG_DATA_HOME/applications/lumeno.desktop opens a file with this program
//   $XDG_DATA_HOME/icons/hicolor/scalable/apps/lumeno.svg
//   $XDG_CONFIG_HOME/mimeapps.list             this program as the default
// and then refreshes the MIME and desktop databases, which is how the file
// managers learn of the change.
#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/FileTypes.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "read/RegisteredExtensions.h"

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
    // Types registered before stay registered: there is no command that
    // takes a registration back, so a later, shorter list only adds.
    std::vector<std::string> mimeTypes = MimeTypesOf(types);
    std::vector<TFileType> own = types;
    for (const std::string& type : RegisteredTypes(ReadAll(entryPath))) {
      if (std::find(mimeTypes.begin(), mimeTypes.end(), type) != mimeTypes.end()) continue;
      mimeTypes.push_back(type);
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
                              QuoteExecArgument(program.toStdString()), "", mimeTypes)));
    WriteWhole(dataHome + "/icons/hicolor/scalable/apps/lumeno.svg",
               ReadAll(":/icons/lumeno.svg"));
    const QString listPath = configHome + "/mimeapps.list";
    WriteWhole(listPath, QByteArray::fromStdString(MergeDefaultApplications(
                             ReadAll(listPath).toStdString(), MimeTypesOf(types), DesktopId)));
  }

  // Tell the desktop: rebuild the MIME database and the desktop entries'
  // type cache.
  if (!dataHome.isEmpty()) {
    RunDatabaseTool("update-mime-database", dataHome + "/mime");
    RunDatabaseTool("update-desktop-database", dataHome + "/applications");
  }
  ++ShellNotifications;
  RegisterPanel->hide();
}

}  // namespace lumeno
