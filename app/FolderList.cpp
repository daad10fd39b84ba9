// The folder of the shown picture: its entries (the parent, the subfolders,
// the files) and stepping through them. Stepping simply tries to open each
// entry in turn and passes silently over what does not open.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "app/DrawGrid.h"
#include "app/MainWindow.h"

namespace lumeno {

void TForm1::ListFiles(const QString& folder, const QString& name) {
  Browser.List(folder, name);
  UpdatePlace();
  // A grid on screen shows the new list at once (its thumbnails come with
  // the next thumbnail run).
  if (GridShown()) {
    UpdateGridCounts();
    Label41->setProperty("folder", Browser.FolderText());
    ImgView321Resize();
  }
}

QPoint TForm1::IndexToColRow(int index) const {
  int col = 0, row = 0;
  TFolderBrowser::CellOf(index, DG ? DG->ColCount() : 1, col, row);
  return {col, row};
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
  const int count = int(form.Browser.FileList.size());
  if (count == 0) return;
  if (!form.GridShown()) {
    form.StepFrom(range.First, range.Last, range.Step);
    return;
  }
  for (int i = range.First; range.Step > 0 ? i <= range.Last : i >= range.Last; i += range.Step) {
    if (i < 0 || i >= count) return;
    if (form.Browser.FileList[size_t(i)].Thumb.State != TThumb::HasThumb) continue;
    form.Browser.CurrentIndex = i;
    const QPoint cell = form.IndexToColRow(i);
    form.DG->MoveTo(cell.x(), cell.y());
    form.DG->setFocus();
    return;
  }
}

// Each candidate decodes on a worker; when it does not open, the next one is
// asked for. A key pressed meanwhile steps on from the candidate under way
// and overtakes this search.
void TForm1::StepFrom(int index, int last, int step, TOpenDone done) {
  const int count = int(Browser.FileList.size());
  for (int i = index; step > 0 ? i <= last : i >= last; i += step) {
    if (i < 0 || i >= count) break;
    Browser.CurrentIndex = i;
    const TFileEntry& entry = Browser.FileList[size_t(i)];
    // Folders and archives never open: passed over at once.
    if (entry.Thumb.State == TThumb::Folder || RefusedExtension(entry.Path)) continue;
    const int generation = Browser.Generation();
    RequestImage(entry.Path, false, [this, i, last, step, generation, done](bool shown) {
      if (shown) {
        if (done) done(true);
        return;
      }
      // A folder listed meanwhile ends the search.
      if (generation == Browser.Generation()) StepFrom(i + step, last, step, done);
    });
    return;
  }
  if (done) done(false);
}

void TForm1::NextImage() { Step(*this, {Browser.CurrentIndex + 1, int(Browser.FileList.size()) - 1, 1}); }
void TForm1::PrevImage() { Step(*this, {Browser.CurrentIndex - 1, 0, -1}); }
void TForm1::FirstImage() { Step(*this, {0, int(Browser.FileList.size()) - 1, 1}); }
void TForm1::LastImage() { Step(*this, {int(Browser.FileList.size()) - 1, 0, -1}); }

}  // namespace lumeno

namespace lumeno {

void TForm1::SetFolderSort(TFolderSort sort) {
  Settings.Sort = sort;
  if (SortByName1) {
    SortByName1->setChecked(sort.Key == TSortKey::Name);
    SortByDate1->setChecked(sort.Key == TSortKey::Date);
    SortBySize1->setChecked(sort.Key == TSortKey::Size);
    SortDescending1->setChecked(sort.Descending);
  }
  if (Browser.Order == sort) return;
  Browser.Order = sort;
  // The list follows at once, and the grid with it; the current entry stays.
  Browser.Sort();
  UpdatePlace();
  if (GridShown()) {
    MakeThumbs();
    DG->viewport()->update();
  }
}

}  // namespace lumeno
