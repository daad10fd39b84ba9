#include "app/FolderBrowser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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
  // a folder in no useful order: Sort puts them in the chosen one.
  const QDir dir(folder);
  const auto flags = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  for (const QString& sub : dir.entryList(QDir::Dirs | flags, QDir::Unsorted))
    FileList.push_back({JoinPath(folder, sub), {{}, TThumb::Folder}});
  for (const QString& file : dir.entryList(QDir::Files | flags, QDir::Unsorted))
    FileList.push_back({JoinPath(folder, file), {{}, TThumb::NoThumb}});
  ChosenFilesOnly = false;
  CurrentIndex = -1;
  Sort();
  CurrentIndex = 0;
  for (size_t i = 1; i < FileList.size(); ++i)
    if (FileList[i].Thumb.State != TThumb::Folder && QFileInfo(FileList[i].Path).fileName() == name)
      CurrentIndex = int(i);
}

void TFolderBrowser::ListOnly(const QStringList& files) {
  const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
  ListedFolder = folder;
  ListedName = files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
  ++ListCalls;
  ++FListGeneration;
  StopThumbs();
  FileList.clear();
  FileList.push_back({JoinPath(folder, ".."), {{}, TThumb::Folder}});
  for (const QString& file : files) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool twice = std::any_of(FileList.begin(), FileList.end(),
                                   [&](const TFileEntry& e) { return e.Path == path; });
    if (!twice) FileList.push_back({path, {{}, TThumb::NoThumb}});
  }
  ChosenFilesOnly = true;
  CurrentIndex = -1;
  Sort();
  // The first file given is the current one, wherever the order puts it.
  CurrentIndex = FileList.size() > 1 ? 1 : 0;
  const QString first = files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
  for (size_t i = 1; i < FileList.size(); ++i)
    if (FileList[i].Path == first) CurrentIndex = int(i);
}

void TFolderBrowser::Sort() {
  if (FileList.size() < 2) return;
  const QString current = Has(CurrentIndex) ? FileList[size_t(CurrentIndex)].Path : QString();
  // The parent stays first; then the folders by name, then the files.
  struct TKeyed {
    TFileEntry Entry;
    QString Name;
    qint64 Number = 0;  // time or size
  };
  std::vector<TKeyed> folders, files;
  for (size_t i = 1; i < FileList.size(); ++i) {
    TKeyed keyed{std::move(FileList[i]), {}, 0};
    const QFileInfo info(keyed.Entry.Path);
    keyed.Name = info.fileName();
    const bool folder = keyed.Entry.Thumb.State == TThumb::Folder;
    if (!folder && Order.Key == TSortKey::Date)
      keyed.Number = info.lastModified().toMSecsSinceEpoch();
    else if (!folder && Order.Key == TSortKey::Size)
      keyed.Number = info.size();
    (folder ? folders : files).push_back(std::move(keyed));
  }
  FileList.resize(1);
  const bool down = Order.Descending;
  // Folders follow the name order, turned round with it.
  std::sort(folders.begin(), folders.end(), [&](const TKeyed& a, const TKeyed& b) {
    const bool byName = Order.Key == TSortKey::Name && down;
    return byName ? NaturalLess(b.Name, a.Name) : NaturalLess(a.Name, b.Name);
  });
  // Equal times or sizes go by name, so the order is the same every run.
  std::sort(files.begin(), files.end(), [&](const TKeyed& a, const TKeyed& b) {
    if (Order.Key != TSortKey::Name && a.Number != b.Number)
      return down ? a.Number > b.Number : a.Number < b.Number;
    return down ? NaturalLess(b.Name, a.Name) : NaturalLess(a.Name, b.Name);
  });
  for (TKeyed& k : folders) FileList.push_back(std::move(k.Entry));
  for (TKeyed& k : files) FileList.push_back(std::move(k.Entry));
  if (!current.isEmpty())
    for (size_t i = 0; i < FileList.size(); ++i)
      if (FileList[i].Path == current) CurrentIndex = int(i);
}

int TFolderBrowser::FileCount() const {
  return int(std::count_if(FileList.begin(), FileList.end(),
                           [](const TFileEntry& e) { return e.Thumb.State != TThumb::Folder; }));
}

int TFolderBrowser::FilePosition() const {
  if (!Has(CurrentIndex) || FileList[size_t(CurrentIndex)].Thumb.State == TThumb::Folder) return 0;
  int position = 0;
  for (int i = 0; i <= CurrentIndex; ++i)
    if (FileList[size_t(i)].Thumb.State != TThumb::Folder) ++position;
  return position;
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
