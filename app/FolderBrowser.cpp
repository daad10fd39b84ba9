#include "app/FolderBrowser.h"

#include <QDir>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include "app/PictureLoader.h"

namespace lumeno {

namespace {

// folder + "/" + name, without doubling the separator of the root folder.
QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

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

TFolderBrowser::TFolderBrowser()
    : FThumbPool(std::make_unique<QThreadPool>()), FReceiver(std::make_unique<QObject>()) {
  // The thumbnails take the cores the process may use, up to four.
  FThumbPool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

TFolderBrowser::~TFolderBrowser() {
  // The workers post their results to FReceiver: they end before it does.
  FThumbPool->clear();
  FThumbPool->waitForDone();
}

void TFolderBrowser::List(const QString& folder, const QString& name) {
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
}

QString TFolderBrowser::FolderText() const {
  if (FileList.empty()) return {};
  const QString& parent = FileList.front().Path;
  return parent.left(parent.size() - 2);
}

void TFolderBrowser::CellOf(int index, int cols, int& col, int& row) {
  cols = std::max(cols, 1);
  row = index / cols;
  col = index - row * cols;
}

void TFolderBrowser::MakeThumbs(const TViewChoices& choices) {
  StopThumbs();
  ++FThumbRun;
  // Queued in folder order; the workers take them in that order.
  for (size_t i = 0; i < FileList.size(); ++i)
    if (FileList[i].Thumb.State == TThumb::NoThumb) MakeThumb(int(i), choices);
  if (FThumbsLeft == 0 && OnThumbsDone) OnThumbsDone();
}

void TFolderBrowser::MakeThumb(int index, const TViewChoices& choices) {
  if (!Has(index)) return;
  ++FThumbsLeft;
  const int run = FThumbRun;
  const QString path = FileList[size_t(index)].Path;
  const TReadOptions options = choices.Read;
  const bool pixelAspect = choices.PixelAspect;
  QObject* receiver = FReceiver.get();
  FThumbPool->start([this, receiver, run, index, path, options, pixelAspect]() {
    auto thumbnail = std::make_shared<TDisplayBitmap>();
    const bool ok = DecodeThumbnail(path, options, pixelAspect, *thumbnail);
    QMetaObject::invokeMethod(
        receiver,
        [this, run, index, path, ok, thumbnail]() {
          ThumbMade(run, index, path, ok, std::move(*thumbnail));
        },
        Qt::QueuedConnection);
  });
}

void TFolderBrowser::StopThumbs() {
  FThumbPool->clear();
  FThumbsLeft = 0;
  ++FThumbRun;
}

void TFolderBrowser::ForgetThumbs() {
  for (TFileEntry& entry : FileList) {
    if (entry.Thumb.State != TThumb::HasThumb) continue;
    entry.Thumb.Thumbnail = TDisplayBitmap();
    entry.Thumb.State = TThumb::NoThumb;
  }
}

void TFolderBrowser::ThumbMade(int run, int index, const QString& path, bool ok,
                               TDisplayBitmap&& thumbnail) {
  // Whatever happened meanwhile may have ended this run: a new folder
  // listed, another run started, the grid hidden.
  if (run != FThumbRun) return;
  if (ok && Has(index)) {
    TFileEntry& entry = FileList[size_t(index)];
    if (entry.Path == path && entry.Thumb.State == TThumb::NoThumb) {
      entry.Thumb.Thumbnail = std::move(thumbnail);
      entry.Thumb.State = TThumb::HasThumb;
      if (OnThumbMade) OnThumbMade(index);
    }
  }
  if (--FThumbsLeft == 0 && OnThumbsDone) OnThumbsDone();
}

}  // namespace lumeno
