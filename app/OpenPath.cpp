// Opening pictures: the open button and its dialog, dropped files, the
// command-line picture, and what the status bar says about the result.
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <new>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "read/RegisteredExtensions.h"

namespace lumeno {

namespace {

// Archives and programs are never pictures: opening one does nothing.
constexpr const char* RefusedExtensions[] = {".exe", ".dll", ".zip", ".rar",
                                             ".tar", ".gz",  ".7z",  ".com"};

const QColor MessageColor(0xD0, 0x10, 0x10);

// The text after the last dot of the file name, dot included; empty without one.
QString DottedExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot);
}

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

QString OpenDialogFilter() {
  QStringList patterns;
  for (std::string_view ext : RegisteredExtensions())
    patterns << "*." + QString::fromLatin1(ext.data(), qsizetype(ext.size()));
  patterns << "*.BMP";
  // "*" rather than "*.*": here a file name need not hold a dot.
  return "All files (*);;All supported images (" + patterns.join(' ') + ")";
}

bool TForm1::OpenImage(const QString& path, bool showMessages) {
  const QString ext = DottedExtension(path).toLower();
  for (const char* refused : RefusedExtensions)
    if (ext == QLatin1String(refused)) return false;
  const QString formatText = ext.mid(1).left(99).toUpper();

  std::unique_ptr<TQBitmap> buffer;
  const std::string localPath = QFile::encodeName(path).toStdString();
  TReadReport report;
  ResultCode code = ReadImageFile(localPath, std::string(), buffer, ViewChoices.Read, &report);
  if (code == ResultOk && buffer) {
    try {
      ShowBuffer(std::move(*buffer), path, formatText);
      // Enlarging small pictures fits every picture to the view as it opens.
      if (ViewChoices.EnlargeSmall) AdjustZoom();
      return true;
    } catch (const std::bad_alloc&) {
      // The display copy of a picture at the edge of the memory guard may
      // not fit: the picture does not open, like any other that is too big.
      code = ResultTooLarge;
      report.MaxSide = GuardSquareSide();
    }
  }
  if (!showMessages) return false;
  ClearImage(QFile::decodeName(QByteArray::fromStdString(ResultMessage(code, localPath, report))));
  return false;
}

void TForm1::ShowBuffer(TQBitmap buffer, const QString& path, const QString& formatText) {
  const int aspectX = buffer.AspectX, aspectY = buffer.AspectY;
  // The decoded pixels become the view's bitmap as they are: same layout.
  ImgView321->AssignBitmap(BufferToBitmap(std::move(buffer)), aspectX, aspectY);
  ShowDetails(path, formatText);
  ShowsCurrentFile = true;
}

void TForm1::ShowDetails(const QString& path, const QString& formatText) {
  CurrentFile = path;
  StatusPanel->SetCaptionColor(Qt::black);
  StatusPanel->SetCaption(QFileInfo(path).fileName());
  const TDisplayBitmap& bitmap = ImgView321->Bitmap();
  Label4->setText(QString::asprintf("%dx%d", bitmap.Width, bitmap.Height));
  Label4->adjustSize();
  Label5->setText(formatText + " Image");
  PlaceLabel5();
  Image4->setEnabled(true);
  UpdateWindowTitle();
}

void TForm1::ClearImage(const QString& message) {
  ImgView321->FillBitmap(0xFF000000);
  Image4->setEnabled(false);
  ShowsCurrentFile = false;
  const bool wasHidden = StatusPanel->isHidden();
  StatusPanel->show();
  Statusbar1->setChecked(true);
  StatusPanel->SetCaptionColor(MessageColor);
  StatusPanel->SetCaption(message);
  Label4->clear();
  Label5->clear();
  CurrentFile.clear();
  UpdateWindowTitle();
  // The status bar must not cover the bottom of the view and its scroll bar.
  if (wasHidden) Resizer();
}

void TForm1::UpdateWindowTitle() {
  const QString name = QFileInfo(CurrentFile).fileName();
  setWindowTitle(name.isEmpty() ? QString("Lumeno Desktop") : name + " - Lumeno Desktop");
}

void TForm1::OpenChosenFile(const QString& path) {
  const QFileInfo info(path);
  if (OpenImage(info.absoluteFilePath(), true)) AdjustZoom();
  ListFiles(info.absolutePath(), info.fileName());
}

void TForm1::Image5Click() {
  if (!OpenDialog1) {
    OpenDialog1 = new QFileDialog(this, "Open");
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setDefaultSuffix("PNG");
    OpenDialog1->resize(860, 540);
  }
  if (!OpenFilterReady) {
    OpenDialog1->setNameFilter(OpenDialogFilter());
    OpenFilterReady = true;
  }
  if (!CurrentFile.isEmpty())
    OpenDialog1->setDirectory(QFileInfo(CurrentFile).absolutePath());
  else if (!ListedFolder.isEmpty())
    OpenDialog1->setDirectory(ListedFolder);
  const int answer = OpenDialog1->exec();
  // A name typed and confirmed with Enter can leave the name completer's
  // list on screen after the dialog has closed.
  for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (answer != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog1->selectedFiles();
  if (chosen.isEmpty()) return;
  OpenChosenFile(chosen.first());
}

void TForm1::FormShow() {
  if (!StartFileGiven) return;
  // The argument may be relative to the working folder; the window keeps
  // full paths so that the folder listed is the picture's own.
  const QFileInfo start(FArguments.first());
  if (start.isDir()) {
    OpenFolder(start.absoluteFilePath());
    return;
  }
  OpenImage(start.absoluteFilePath(), true);
  ListFiles(start.absolutePath(), start.fileName());
}

void TForm1::OpenFolder(const QString& folder) {
  ListFiles(QDir::cleanPath(folder), QString());
  // The first entry that opens, as Home finds it; like a picture named on
  // the command line it is shown at the present zoom.
  FirstImage();
  // A folder without a picture leaves the grid on its first cell.
  if (CurrentFile.isEmpty()) CurrentIndex = 0;
  ShowGrid(true);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first of several dropped files is opened.
  OpenChosenFile(files.first());
}

}  // namespace lumeno
