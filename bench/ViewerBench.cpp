// The viewer with a 3000 x 3000 picture: the time from OpenImage to the first
// painted frame, and the time of one zoom step (the new scale computed and
// painted) from several places on the ladder. Runs offscreen unless a
// display is set.
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"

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

}  // namespace

int main(int argc, char** argv) {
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
