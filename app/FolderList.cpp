// The folder of the shown picture: its entries (the parent, the subfolders,
// the files) and stepping through them. Stepping simply tries to open each
// entry in turn and passes silently over what does not open.
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

#include "app/DrawGrid.h"
#include "app/MainWindow.h"

namespace lumeno {

namespace {

// folder + "/" + name, without doubling the separator of the root folder.
QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Natural order, as file managers list a folder: runs of digits compare by
// their value (img2 before img10), the rest by its case-folded text (a.png
// beside A.png); names equal so far go by their exact text, so the order
// is the same on every run.
bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Leading zeros do not change a run's value.
      qsizetype si = i, sj = j;
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int digits = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj));
      if (digits != 0) return digits < 0;
      i = ei;
      j = ej;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

}  // namespace

void TForm1::ListFiles(const QString& folder, const QString& name) {
  ListedFolder = folder;
  ListedName = name;
  ++ListCalls;
  ++FListGeneration;
  // The thumbnails of the list replaced are not wanted any more.
  StopThumbs();

  FileList.clear();
  CurrentIndex = 0;
  FileList.push_back({JoinPath(folder, ".."), {{}, TThumb::Folder}});

  // Hidden and system entries count like the others. The file system lists
  // a folder in no useful order: within each group (folders first) the
  // entries come in natural order, as file managers show them.
  const QDir dir(folder);
  auto sorted = [&dir](QDir::Filters kind) {
    QStringList names =
        dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
  };
  for (const QString& sub : sorted(QDir::Dirs))
    FileList.push_back({JoinPath(folder, sub), {{}, TThumb::Folder}});
  for (const QString& file : sorted(QDir::Files)) {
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
  if (!form.GridShown()) {
    form.StepFrom(range.First, range.Last, range.Step);
    return;
  }
  for (int i = range.First; range.Step > 0 ? i <= range.Last : i >= range.Last; i += range.Step) {
    if (i < 0 || i >= count) return;
    if (form.FileList[size_t(i)].Thumb.State != TThumb::HasThumb) continue;
    form.CurrentIndex = i;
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
  const int count = int(FileList.size());
  for (int i = index; step > 0 ? i <= last : i >= last; i += step) {
    if (i < 0 || i >= count) break;
    CurrentIndex = i;
    const TFileEntry& entry = FileList[size_t(i)];
    // Folders and archives never open: passed over at once.
    if (entry.Thumb.State == TThumb::Folder || RefusedExtension(entry.Path)) continue;
    const int generation = FListGeneration;
    RequestImage(entry.Path, false, [this, i, last, step, generation, done](bool shown) {
      if (shown) {
        if (done) done(true);
        return;
      }
      // A folder listed meanwhile ends the search.
      if (generation == FListGeneration) StepFrom(i + step, last, step, done);
    });
    return;
  }
  if (done) done(false);
}

void TForm1::NextImage() { Step(*this, {CurrentIndex + 1, int(FileList.size()) - 1, 1}); }
void TForm1::PrevImage() { Step(*this, {CurrentIndex - 1, 0, -1}); }
void TForm1::FirstImage() { Step(*this, {0, int(FileList.size()) - 1, 1}); }
void TForm1::LastImage() { Step(*this, {int(FileList.size()) - 1, 0, -1}); }

}  // namespace lumeno
