// The folder of the shown picture: its entries (the parent, the subfolders,
// the files) and stepping through them. Stepping simply tries to open each
// entry in turn and passes silently over what does not open.
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "app/DrawGrid.h"
#include "app/MainWindow.h"

namespace lumeno {

namespace {

// folder + "/" + name, without doubling the separator of the root folder.
QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

void TForm1::ListFiles(const QString& folder, const QString& name) {
  ListedFolder = folder;
  ListedName = name;
  ++ListCalls;
  ++FListGeneration;

  FileList.clear();
  CurrentIndex = 0;
  FileList.push_back({JoinPath(folder, ".."), {{}, TThumb::Folder}});

  // Hidden and system entries count like the others. Within each group the
  // entries come by name, as the usual file systems of the desktop list them.
  const QDir dir(folder);
  const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
  for (const QString& sub :
       dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, order))
    FileList.push_back({JoinPath(folder, sub), {{}, TThumb::Folder}});
  for (const QString& file :
       dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, order)) {
    if (file == name) CurrentIndex = int(FileList.size());
    FileList.push_back({JoinPath(folder, file), {{}, TThumb::NoThumb}});
  }

  // A grid on screen shows the new list at once (its thumbnails come with
  // the next thumbnail run).
  if (GridShown()) {
    UpdateGridCounts();
    Label41->setProperty("folder", JoinPath(folder, QString()));
    ImgView321Resize();
  }
}

QPoint TForm1::IndexToColRow(int index) const {
  const int cols = DG ? DG->ColCount() : 1;
  const int row = index / cols;
  return {index - row * cols, row};
}

namespace {

// The candidates of a step: from first towards last (inclusive), by step.
struct TStepRange {
  int First, Last, Step;
};

}  // namespace

// Without the grid every entry is tried until one opens; CurrentIndex stays
// on the last entry tried. With the grid only entries with a thumbnail are
// candidates, and the grid's current cell moves to the one found, which
// opens its picture.
static void Step(TForm1& form, TStepRange range) {
  const int count = int(form.FileList.size());
  if (count == 0) return;
  const bool grid = form.GridShown();
  for (int i = range.First; range.Step > 0 ? i <= range.Last : i >= range.Last; i += range.Step) {
    if (i < 0 || i >= count) return;
    if (grid) {
      if (form.FileList[size_t(i)].Thumb.State != TThumb::HasThumb) continue;
      form.CurrentIndex = i;
      const QPoint cell = form.IndexToColRow(i);
      form.DG->MoveTo(cell.x(), cell.y());
      form.DG->setFocus();
      return;
    }
    form.CurrentIndex = i;
    // The path is copied: opening lets nothing run that could relist, but
    // the list must not be read through a reference across the call.
    const QString path = form.FileList[size_t(i)].Path;
    if (form.OpenImage(path, false)) return;
  }
}

void TForm1::NextImage() { Step(*this, {CurrentIndex + 1, int(FileList.size()) - 1, 1}); }
void TForm1::PrevImage() { Step(*this, {CurrentIndex - 1, 0, -1}); }
void TForm1::FirstImage() { Step(*this, {0, int(FileList.size()) - 1, 1}); }
void TForm1::LastImage() { Step(*this, {int(FileList.size()) - 1, 0, -1}); }

}  // namespace lumeno
