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
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/PictureLoader.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"
#include "read/ReadImage.h"
#include "desktop/RegisteredExtensions.h"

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

// The file a typed name means. File names are case-sensitive here, but
// extensions are often typed in the other case ("a.jpg" for "a.JPG", or the
// dialog's default suffix for "a.PNG"): a name that does not exist stands for
// the file whose name differs from it only in the case of its extension.
QString FileOfTypedName(const QString& path) {
  const QFileInfo typed(path);
  if (typed.exists()) return path;
  const QString name = typed.fileName();
  const qsizetype dot = name.lastIndexOf('.');
  if (dot <= 0) return path;
  const QStringView stem = QStringView(name).first(dot + 1);
  const QStringView ext = QStringView(name).sliced(dot + 1);
  const QDir folder = typed.absoluteDir();
  for (const QString& candidate :
       folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (candidate.size() == name.size() && QStringView(candidate).startsWith(stem) &&
        QStringView(candidate).sliced(dot + 1).compare(ext, Qt::CaseInsensitive) == 0)
      return folder.filePath(candidate);
  }
  return path;
}

}  // namespace

bool RefusedExtension(const QString& path) {
  const QString ext = DottedExtension(path).toLower();
  for (const char* refused : RefusedExtensions)
    if (ext == QLatin1String(refused)) return true;
  return false;
}

QString OpenDialogFilter() {
  QStringList patterns;
  for (std::string_view ext : RegisteredExtensions())
    patterns << "*." + QString::fromLatin1(ext.data(), qsizetype(ext.size()));
  patterns << "*.BMP";
  // "*" rather than "*.*": here a file name need not hold a dot.
  return "All files (*);;All supported images (" + patterns.join(' ') + ")";
}

bool TForm1::OpenImage(const QString& path, bool showMessages) {
  if (RefusedExtension(path)) return false;
  DropPendingPicture();
  return ShowDecoded(path, showMessages, DecodePicture(path, Settings.ViewChoices.Read));
}

void TForm1::RequestImage(const QString& path, bool showMessages, TOpenDone done) {
  if (RefusedExtension(path)) {
    if (done) done(false);
    return;
  }
  Pictures.Request(path, Settings.ViewChoices.Read,
                   [this, path, showMessages, done](TDecodedPicture&& picture) {
                     const bool shown = ShowDecoded(path, showMessages, std::move(picture));
                     if (done) done(shown);
                   });
}

void TForm1::DropPendingPicture() { Pictures.Drop(); }

void TForm1::HoldShownPicture() {
  if (!PicturePending()) return;
  DropPendingPicture();
  if (CurrentFile.isEmpty() || !ShowsCurrentFile) return;
  for (size_t i = 0; i < Browser.FileList.size(); ++i)
    if (Browser.FileList[i].Path == CurrentFile) Browser.CurrentIndex = int(i);
}

bool TForm1::ShowDecoded(const QString& path, bool showMessages, TDecodedPicture&& picture) {
  // An error raised by a decoder ends the command, as any other would.
  if (!picture.Error.isEmpty()) throw std::runtime_error(picture.Error.toStdString());
  const QString formatText = DottedExtension(path).toLower().mid(1).left(99).toUpper();
  ResultCode code = picture.Code;
  FormatFile = path;
  FormatReader = nullptr;
  if (code == ResultOk && picture.Buffer) {
    try {
      ShowBuffer(std::move(*picture.Buffer), path, formatText, picture.Upright);
      FormatReader = picture.Report.Used;
      // A file that another format than its extension's reads says which.
      if (!picture.Report.ByExtension && !picture.Report.Format.empty()) {
        Label5->setText(QString::fromStdString(picture.Report.Format));
        PlaceLabel5();
      }
      // Enlarging small pictures fits every picture to the view as it opens.
      if (Settings.ViewChoices.EnlargeSmall) AdjustZoom();
      return true;
    } catch (const std::bad_alloc&) {
      // The display copy of a picture at the edge of the memory guard may
      // not fit: the picture does not open, like any other that is too big.
      code = ResultTooLarge;
      picture.Report.MaxSide = GuardSquareSide();
    }
  }
  if (!showMessages) return false;
  ClearImage(QFile::decodeName(QByteArray::fromStdString(ResultMessage(code, picture.LocalPath, picture.Report))));
  return false;
}

void TForm1::ShowBuffer(TQBitmap buffer, const QString& path, const QString& formatText,
                        Orientation upright) {
  int aspectX = buffer.AspectX, aspectY = buffer.AspectY;
  // The decoded pixels become the view's bitmap as they are: same layout.
  TDisplayBitmap bitmap = BufferToBitmap(std::move(buffer));
  // A camera's picture is shown upright.
  if (upright != Orientation::Normal) {
    bitmap = Oriented(bitmap, upright);
    if (SwapsSides(upright)) std::swap(aspectX, aspectY);
  }
  ImgView321->AssignBitmap(std::move(bitmap), aspectX, aspectY);
  PictureEdited = false;
  ShowsCurrentFile = true;
  ShowDetails(path, formatText);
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
  const QFileInfo file(path);
  LabelBytes->setText(file.isFile() ? QLocale(QLocale::English).toString(file.size()) + " bytes" : QString());
  UpdatePlace();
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
  LabelBytes->clear();
  CurrentFile.clear();
  PictureEdited = false;
  UpdatePlace();
  UpdateWindowTitle();
  // The status bar must not cover the bottom of the view and its scroll bar.
  if (wasHidden) Resizer();
}

void TForm1::TryAnotherFormat1Click() {
  if (FormatFile.isEmpty() || RefusedExtension(FormatFile)) return;
  const QString path = FormatFile;
  Pictures.RequestAnotherFormat(path, Settings.ViewChoices.Read, FormatReader,
                                [this, path](TDecodedPicture&& picture) {
                                  // No other format reads it: the view stays as it is.
                                  if (picture.Code != ResultOk) return;
                                  ShowDecoded(path, true, std::move(picture));
                                });
}

void TForm1::UpdateWindowTitle() {
  const QString name = QFileInfo(CurrentFile).fileName();
  const QString edited = PictureEdited ? QString(" (edited)") : QString();
  setWindowTitle(name.isEmpty() ? (PictureEdited ? QString("(edited) - Lumeno Desktop") : QString("Lumeno Desktop"))
                                : name + edited + " - Lumeno Desktop");
}

void TForm1::OpenChosenFile(const QString& path) {
  const QFileInfo info(path);
  const QString full = info.absoluteFilePath();
  RequestImage(full, true, [this, full](bool shown) {
    if (!shown) return;
    AdjustZoom();
    Settings.AddRecentFile(full);
  });
  ListFiles(info.absolutePath(), info.fileName());
}

void TForm1::OpenDroppedFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // A folder opens as a folder, with its grid.
  const QFileInfo first(paths.first());
  if (first.isDir()) {
    OpenFolder(first.absoluteFilePath());
    return;
  }
  QStringList files;
  for (const QString& path : paths)
    if (!QFileInfo(path).isDir()) files << QFileInfo(path).absoluteFilePath();
  if (files.size() == 1) {
    OpenChosenFile(files.first());
    return;
  }
  // Several files: they alone are stepped through, in the list's order,
  // starting from the first.
  Browser.ListOnly(files);
  if (GridShown()) MakeThumbs();
  const QString shown = Browser.Has(Browser.CurrentIndex) ? Browser.FileList[size_t(Browser.CurrentIndex)].Path
                                                          : files.first();
  RequestImage(shown, true, [this, shown](bool ok) {
    if (!ok) return;
    AdjustZoom();
    Settings.AddRecentFile(shown);
  });
}

void TForm1::Image5Click() {
  if (!OpenDialog1) {
    OpenDialog1 = new QFileDialog(this, "Open");
    OpenDialog1->setObjectName("OpenDialog1");
    // A typed name need not exist as typed (see FileOfTypedName); one that
    // names no file at all is reported like any missing file.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A name typed without extension is looked for as NAME.png, the way
    // file names are spelt here.
    OpenDialog1->setDefaultSuffix("png");
    OpenDialog1->resize(860, 540);
  }
  if (!OpenFilterReady) {
    OpenDialog1->setNameFilter(OpenDialogFilter());
    OpenFilterReady = true;
  }
  if (!CurrentFile.isEmpty())
    OpenDialog1->setDirectory(QFileInfo(CurrentFile).absolutePath());
  else if (!Browser.ListedFolder.isEmpty())
    OpenDialog1->setDirectory(Browser.ListedFolder);
  const int answer = OpenDialog1->exec();
  // A name typed and confirmed with Enter can leave the name completer's
  // list on screen after the dialog has closed.
  for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (answer != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog1->selectedFiles();
  if (chosen.isEmpty()) return;
  OpenChosenFile(FileOfTypedName(chosen.first()));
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
  const QString full = start.absoluteFilePath();
  RequestImage(full, true, [this, full](bool shown) {
    if (shown) Settings.AddRecentFile(full);
  });
  ListFiles(start.absolutePath(), start.fileName());
}

void TForm1::OpenFolder(const QString& folder) {
  ListFiles(QDir::cleanPath(folder), QString());
  // The grid comes at once and fills in; the first entry that opens, as Home
  // finds it, is shown at the present zoom and becomes the grid's current
  // cell. A folder without a picture leaves the grid on its first cell.
  ShowGrid(true);
  StepFrom(0, int(Browser.FileList.size()) - 1, 1, [this](bool shown) {
    if (!shown) Browser.CurrentIndex = 0;
    if (!GridShown()) return;
    const QPoint cell = IndexToColRow(Browser.CurrentIndex);
    DG->SetCurrentCell(cell.x(), cell.y());
    Browser.LastCell = Browser.CurrentIndex;
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  OpenDroppedFiles(files);
}

}  // namespace lumeno
