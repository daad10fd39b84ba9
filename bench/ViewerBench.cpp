// The viewer with a 3000 x 3000 picture: the time from OpenImage to the first
// painted frame, and the time of one zoom step (the new scale computed and
// painted) from several places on the ladder. And how long the window lets a
// key wait while it opens a folder of 150 photos (`lumeno FOLDER`) and while
// its grid passes a slow file. Runs offscreen unless a display is set; the
// photos are made with ImageMagick.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"

namespace {

using lumeno::TForm1;

struct TBench {
  QTemporaryDir Dir;
  QString Picture;
  std::unique_ptr<TForm1> Form;
};

TBench* Bench = nullptr;

// A photo-like picture: smooth gradients with fine detail, so that neither
// the decoder nor the resampler meets a trivially flat image.
QString WritePicture(const QString& path) {
  QImage image(3000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = qRgb(x * 255 / 2999, y * 255 / 2999, ((x ^ y) & 31) * 8);
  }
  image.save(path, "PNG", 9);
  return path;
}

void PaintNow(TForm1& form) { form.ImgView321->viewport()->repaint(); }

void BM_OpenToFirstFrame(benchmark::State& state) {
  TForm1& form = *Bench->Form;
  for (auto _ : state) {
    if (!form.OpenImage(Bench->Picture, true)) {
      state.SkipWithError("the picture could not be read");
      break;
    }
    form.AdjustZoom();
    PaintNow(form);
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

// One step up the ladder from the given index.
void BM_ZoomStep(benchmark::State& state) {
  TForm1& form = *Bench->Form;
  if (!form.OpenImage(Bench->Picture, true)) {
    state.SkipWithError("the picture could not be read");
    return;
  }
  const int from = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    form.ZoomIndex = from;
    form.DoZoom();
    PaintNow(form);
    state.ResumeTiming();
    form.ZoomIn();
    PaintNow(form);
  }
  state.SetLabel(QString("%1 -> %2")
                     .arg(lumeno::ZoomLevels[size_t(from)])
                     .arg(lumeno::ZoomLevels[size_t(from + 1)])
                     .toStdString());
}
BENCHMARK(BM_ZoomStep)->Arg(0)->Arg(5)->Arg(7)->Arg(8)->Arg(9)->Arg(14)->Arg(18)
    ->Unit(benchmark::kMillisecond);

// Scrolling a reduced picture reuses it: only the new strip is drawn.
void BM_ScrollReduced(benchmark::State& state) {
  TForm1& form = *Bench->Form;
  if (!form.OpenImage(Bench->Picture, true)) {
    state.SkipWithError("the picture could not be read");
    return;
  }
  form.ZoomIndex = 8;  // 0.7: 2100 x 2100 on screen
  form.DoZoom();
  PaintNow(form);
  QScrollBar* bar = form.ImgView321->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue((++step * 40) % bar->maximum());
    PaintNow(form);
  }
}
BENCHMARK(BM_ScrollReduced)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- keys while decoding

// A key no command uses, sent to the window from another thread every 10 ms
// while the window works; the wait of each is the time from its sending to
// the window's handling. A window that decodes on its own thread lets the
// keys wait for the decode.
class TKeyProbe : public QObject {
 public:
  explicit TKeyProbe(QObject* target) : FTarget(target) {
    FTarget->installEventFilter(this);
    // The first key event makes the keyboard device, which belongs to the
    // window's thread.
    { const QKeyEvent first(QEvent::KeyPress, Qt::Key_F20, Qt::NoModifier); }
    FClock.start();
    FSender = std::thread([this] {
      while (!FStop) {
        {
          std::lock_guard<std::mutex> lock(FMutex);
          FSent.push_back(FClock.nsecsElapsed());
        }
        QCoreApplication::postEvent(FTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_F20, Qt::NoModifier));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~TKeyProbe() override { Stop(); }
  void Stop() {
    if (FSender.joinable()) {
      FStop = true;
      FSender.join();
    }
  }
  double LongestWaitMs() const { return double(FLongest) / 1e6; }
  int Handled() const { return FHandled; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FTarget && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F20) {
      const qint64 now = FClock.nsecsElapsed();
      std::lock_guard<std::mutex> lock(FMutex);
      if (FHandled < int(FSent.size())) FLongest = std::max(FLongest, now - FSent[size_t(FHandled)]);
      ++FHandled;
      return true;
    }
    return false;
  }

 private:
  QObject* FTarget;
  QElapsedTimer FClock;
  std::thread FSender;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<qint64> FSent;
  qint64 FLongest = 0;
  int FHandled = 0;
};

bool RunMagick(const QStringList& arguments) {
  return QProcess::execute("convert", arguments) == 0;
}

// A folder of count copies of one 2400 x 1600 photograph-like JPEG
// (plasma, blurred, quality 90), made once.
QString PhotoFolder(int count) {
  const QString folder = Bench->Dir.filePath(QString("photos%1").arg(count));
  if (QDir(folder).exists()) return folder;
  QDir().mkpath(folder);
  const QString first = folder + "/photo001.jpg";
  if (!RunMagick({"-size", "2400x1600", "-seed", "7", "plasma:", "-blur", "0x2", "-quality", "90", first}))
    return {};
  for (int i = 2; i <= count; ++i)
    QFile::copy(first, folder + QString("/photo%1.jpg").arg(i, 3, 10, QChar('0')));
  return folder;
}

// Waits (letting the window work) until the picture and the thumbnails are
// done; the time it took, in ms.
double RunUntilSettled(TForm1& form) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while ((form.PicturePending() || form.ThumbsPending()) && clock.elapsed() < 600000);
  // The last keys sent are handled too.
  QCoreApplication::processEvents();
  return double(clock.nsecsElapsed()) / 1e6;
}

// `lumeno FOLDER` on 150 photos: the window shows the grid, its first
// picture and the thumbnails while keys keep coming.
void BM_KeyWaitWhileFolderOpens(benchmark::State& state) {
  if (QStandardPaths::findExecutable("convert").isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed");
    return;
  }
  const QString folder = PhotoFolder(150);
  if (folder.isEmpty()) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  double longest = 0, total = 0, firstPicture = 0;
  for (auto _ : state) {
    TForm1 form({folder}, Bench->Dir.filePath("LumenoD.ini"));
    TKeyProbe probe(&form);
    QElapsedTimer clock;
    clock.start();
    form.show();
    while (form.CurrentFile.isEmpty() && clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    firstPicture = double(clock.nsecsElapsed()) / 1e6;
    RunUntilSettled(form);
    total = double(clock.nsecsElapsed()) / 1e6;
    probe.Stop();
    QCoreApplication::processEvents();
    longest = std::max(longest, probe.LongestWaitMs());
  }
  state.counters["longest_key_wait_ms"] = longest;
  state.counters["first_picture_ms"] = firstPicture;
  state.counters["all_thumbnails_ms"] = total;
}
BENCHMARK(BM_KeyWaitWhileFolderOpens)->Iterations(1)->Unit(benchmark::kMillisecond);

// The grid passing a slow file: a 6000 x 4000 progressive JPEG of noise
// (about 25 MB, whose decode takes a good part of a second or more) first,
// then 20 photos; stepping through the folder meanwhile.
void BM_KeyWaitWhileGridPassesSlowFile(benchmark::State& state) {
  if (QStandardPaths::findExecutable("convert").isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed");
    return;
  }
  const QString folder = Bench->Dir.filePath("slow");
  if (!QDir(folder).exists()) {
    const QString photos = PhotoFolder(20);
    QDir().mkpath(folder);
    if (photos.isEmpty() ||
        !RunMagick({"-size", "6000x4000", "xc:gray", "+noise", "Random", "-quality", "95",
                    "-interlace", "JPEG", folder + "/a-slow.jpg"})) {
      state.SkipWithError("the pictures could not be made");
      return;
    }
    for (const QString& name : QDir(photos).entryList(QDir::Files))
      QFile::copy(photos + "/" + name, folder + "/" + name);
  }
  double longest = 0, total = 0;
  for (auto _ : state) {
    TForm1 form({}, Bench->Dir.filePath("LumenoD.ini"));
    form.show();
    QCoreApplication::processEvents();
    form.ListFiles(folder, "photo001.jpg");
    TKeyProbe probe(&form);
    QElapsedTimer clock;
    clock.start();
    form.ShowGrid(true);
    // The slow picture is asked for as well (as Home without the grid).
    form.StepFrom(0, int(form.Browser.FileList.size()) - 1, 1);
    RunUntilSettled(form);
    total = double(clock.nsecsElapsed()) / 1e6;
    probe.Stop();
    QCoreApplication::processEvents();
    longest = std::max(longest, probe.LongestWaitMs());
  }
  state.counters["longest_key_wait_ms"] = longest;
  state.counters["all_thumbnails_ms"] = total;
}
BENCHMARK(BM_KeyWaitWhileGridPassesSlowFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// A folder of 1000 photos opened twice: the first opening makes the
// thumbnails (and their entries in the shared thumbnail cache), the second
// takes them from the cache. The time until every cell is filled.
void BM_GridSecondOpening(benchmark::State& state) {
  static QTemporaryDir folder;
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 1000; ++i) {
      QImage image(640, 480, QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x + i) & 255, (y * 3 + i) & 255, ((x ^ y) & 63) * 4);
      }
      image.save(folder.filePath(QString("photo%1.jpg").arg(i, 4, 10, QChar('0'))), "JPG", 85);
    }
    made = true;
  }
  double first = 0, second = 0;
  for (auto _ : state) {
    // Each round starts from an empty cache.
    QDir(lumeno::ThumbnailCacheFolder()).removeRecursively();
    for (double* time : {&first, &second}) {
      TForm1 form({folder.path()}, Bench->Dir.filePath("LumenoD.ini"));
      QElapsedTimer clock;
      clock.start();
      form.show();
      RunUntilSettled(form);
      *time = double(clock.nsecsElapsed()) / 1e6;
    }
  }
  state.counters["first_opening_ms"] = first;
  state.counters["second_opening_ms"] = second;
}
BENCHMARK(BM_GridSecondOpening)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A thumbnail cache of the bench's own.
  QTemporaryDir cacheHome;
  qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  lumeno::TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TBench bench;
  bench.Picture = WritePicture(bench.Dir.filePath("big.png"));
  bench.Form = std::make_unique<TForm1>(QStringList(), bench.Dir.filePath("LumenoD.ini"));
  bench.Form->show();
  QCoreApplication::processEvents();
  Bench = &bench;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Bench = nullptr;
  return 0;
}
