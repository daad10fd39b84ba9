#include "app/ScanImage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <sane/sane.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "read/ReadImage.h"

namespace lumeno {

// ---- the picture from the frames

ResultCode TScanAssembler::BeginFrame(const TScanParameters& p) {
  if (FComplete || FInFrame) return ResultSubformat;
  if (p.Format < TScanParameters::Gray || p.Format > TScanParameters::Blue) return ResultSubformat;
  if (p.Depth != 1 && p.Depth != 8 && p.Depth != 16) return ResultSubformat;
  if (p.PixelsPerLine <= 0 || p.Lines == 0) return ResultCantOpen;
  const bool separate = p.Format >= TScanParameters::Red;
  if (FFrames > 0) {
    // Only the red, green and blue frames of one page follow each other,
    // all of the first frame's width.
    if (!separate || FParameters.Format < TScanParameters::Red ||
        p.PixelsPerLine != FWidth)
      return ResultSubformat;
  }
  const int channels = p.Format == TScanParameters::Rgb ? 3 : 1;
  const int64_t sampleBits = int64_t(p.PixelsPerLine) * channels * p.Depth;
  const int64_t sampleBytes = (sampleBits + 7) / 8;
  if (p.BytesPerLine < sampleBytes) return ResultSubformat;
  if (FFrames == 0) {
    const ResultCode code = CheckPictureSize(p.PixelsPerLine, p.Lines > 0 ? p.Lines : 1);
    if (code != ResultOk) return code;
    FWidth = p.PixelsPerLine;
    if (p.Lines > 0) {
      FHeight = p.Lines;
      FSizeFixed = true;
      FPixels.assign(size_t(FWidth) * size_t(FHeight), 0xFF000000u);
    }
  }
  FParameters = p;
  FChannels = channels;
  FSampleBytes = size_t(sampleBytes);
  FRowBuffer.assign(FSampleBytes, 0);
  FRowPos = 0;
  FRow = 0;
  FInFrame = true;
  return ResultOk;
}

ResultCode TScanAssembler::Add(const uint8_t* data, size_t size) {
  if (!FInFrame) return ResultSubformat;
  const size_t rowBytes = size_t(FParameters.BytesPerLine);
  while (size > 0) {
    size_t take;
    if (FRowPos < FSampleBytes) {
      take = std::min(size, FSampleBytes - FRowPos);
      std::memcpy(FRowBuffer.data() + FRowPos, data, take);
    } else {
      take = std::min(size, rowBytes - FRowPos);  // the padding at the row's end
    }
    FRowPos += take;
    data += take;
    size -= take;
    if (FRowPos == rowBytes) {
      FRowPos = 0;
      const ResultCode code = FinishRow();
      if (code != ResultOk) return code;
    }
  }
  return ResultOk;
}

ResultCode TScanAssembler::FinishRow() {
  if (FRow >= FHeight) {
    // Rows beyond the height of the page (announced, or set by its first
    // frame) are not part of it.
    if (FSizeFixed) return ResultOk;
    const ResultCode code = CheckPictureSize(FWidth, int64_t(FHeight) + 1);
    if (code != ResultOk) return code;
    FPixels.resize(size_t(FWidth) * size_t(FHeight + 1), 0xFF000000u);
    ++FHeight;
  }
  uint32_t* out = FPixels.data() + size_t(FRow) * size_t(FWidth);
  const uint8_t* in = FRowBuffer.data();
  const int format = FParameters.Format;
  const int depth = FParameters.Depth;
  auto sample = [&](size_t index) -> uint32_t {
    if (depth == 8) return in[index];
    if (depth == 16) {
      uint16_t v;
      std::memcpy(&v, in + index * 2, 2);
      return (uint32_t(v) * 255 + 32767) / 65535;
    }
    const bool bit = (in[index >> 3] >> (7 - (index & 7))) & 1;
    // In a gray frame of one bit a set bit is black; in colour frames a set
    // bit is the channel at full strength.
    if (format == TScanParameters::Gray) return bit ? 0 : 255;
    return bit ? 255 : 0;
  };
  for (int x = 0; x < FWidth; ++x) {
    const size_t index = size_t(x) * size_t(FChannels);
    switch (format) {
      case TScanParameters::Gray: {
        const uint32_t v = sample(index);
        out[x] = 0xFF000000u | v << 16 | v << 8 | v;
        break;
      }
      case TScanParameters::Rgb:
        out[x] = 0xFF000000u | sample(index) << 16 | sample(index + 1) << 8 | sample(index + 2);
        break;
      default: {
        const int shift = format == TScanParameters::Red ? 16 : format == TScanParameters::Green ? 8 : 0;
        out[x] = (out[x] & ~(0xFFu << shift)) | sample(index) << shift;
      }
    }
  }
  ++FRow;
  return ResultOk;
}

ResultCode TScanAssembler::EndFrame() {
  if (!FInFrame) return ResultSubformat;
  // A last row whose samples all came is kept even when its padding did not.
  if (FRowPos >= FSampleBytes && FRowPos > 0) {
    FRowPos = 0;
    const ResultCode code = FinishRow();
    if (code != ResultOk) return code;
  }
  FInFrame = false;
  if (FFrames == 0) {
    if (FRow == 0) return ResultCantOpen;
    // A scanner that stopped early gave a shorter page.
    if (FRow < FHeight) {
      FHeight = FRow;
      FPixels.resize(size_t(FWidth) * size_t(FHeight));
    }
    FSizeFixed = true;
  }
  ++FFrames;
  if (FParameters.Format <= TScanParameters::Rgb || FParameters.LastFrame) FComplete = true;
  return ResultOk;
}

TDisplayBitmap TScanAssembler::TakeBitmap() {
  TDisplayBitmap bitmap;
  if (!FComplete) return bitmap;
  bitmap.Width = FWidth;
  bitmap.Height = FHeight;
  bitmap.Bits = std::move(FPixels);
  FPixels.clear();
  return bitmap;
}

namespace {

// ---- the library

struct TSaneApi {
  decltype(&sane_init) Init = nullptr;
  decltype(&sane_exit) Exit = nullptr;
  decltype(&sane_get_devices) GetDevices = nullptr;
  decltype(&sane_open) Open = nullptr;
  decltype(&sane_close) Close = nullptr;
  decltype(&sane_get_parameters) GetParameters = nullptr;
  decltype(&sane_start) Start = nullptr;
  decltype(&sane_read) Read = nullptr;
  decltype(&sane_cancel) Cancel = nullptr;
  decltype(&sane_strstatus) StrStatus = nullptr;
};

// Loads the library once per name for the rest of the run: its backends
// may leave threads and handlers behind that must not outlive its code.
const TSaneApi* LoadSane() {
  static std::map<std::string, TSaneApi> loaded;
  const std::string name = SaneLibraryName;
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  TSaneApi api;
  bool all = true;
  auto get = [&](auto& function, const char* symbol) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
    all = all && function;
  };
  get(api.Init, "sane_init");
  get(api.Exit, "sane_exit");
  get(api.GetDevices, "sane_get_devices");
  get(api.Open, "sane_open");
  get(api.Close, "sane_close");
  get(api.GetParameters, "sane_get_parameters");
  get(api.Start, "sane_start");
  get(api.Read, "sane_read");
  get(api.Cancel, "sane_cancel");
  get(api.StrStatus, "sane_strstatus");
  if (!all) {
    dlclose(handle);
    return nullptr;
  }
  return &loaded.emplace(name, api).first->second;
}

// Runs work in a thread of its own while the window goes on painting and
// answering; returns when it is done.
template <typename Work>
void RunBeside(Work work) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    work();
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(20);
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread.join();
}

// sane_init and sane_exit around one command.
struct TSaneSession {
  const TSaneApi& Api;
  bool Open = false;
  explicit TSaneSession(const TSaneApi& api) : Api(api) {}
  ~TSaneSession() {
    if (Open) Api.Exit();
  }
};

// ---- the scan in its worker thread

class TScanJob {
 public:
  TScanJob(const TSaneApi& api, std::string device) : FApi(api), FDevice(std::move(device)) {}

  // Worker thread.
  void Run() {
    try {
      Scan();
    } catch (const std::bad_alloc&) {
      Code = ResultTooLarge;
    } catch (const PictureTooLarge&) {
      Code = ResultTooLarge;
    } catch (...) {
      Code = ResultCantOpen;
    }
    Done = true;
  }

  // Window thread: asks the worker to stop. Only the worker uses the
  // device: backends are not made for calls from two threads at once, so
  // it cancels the scan itself as soon as its current read returns (a read
  // brings a piece of the page, which takes a moment at most).
  void Cancel() { CancelRequested = true; }

  std::atomic<bool> Done{false};
  std::atomic<bool> CancelRequested{false};
  // Per cent done, or -1 while the length of the page is not known.
  std::atomic<int> Percent{0};
  // Set by the worker, read once Done.
  SANE_Status Status = SANE_STATUS_GOOD;
  ResultCode Code = ResultOk;
  TScanAssembler Assembler;

 private:
  void Scan() {
    SANE_Handle handle = nullptr;
    Status = FApi.Open(FDevice.c_str(), &handle);
    if (Status != SANE_STATUS_GOOD) return;
    ReadPage(handle);
    // Ends the acquisition after the first page (or the failure): a feeder
    // with more pages keeps them.
    FApi.Cancel(handle);
    FApi.Close(handle);
  }

  void ReadPage(SANE_Handle handle) {
    std::vector<SANE_Byte> buffer(64 * 1024);
    int frame = 0;
    while (!Assembler.Complete()) {
      if (CancelRequested) {
        Status = SANE_STATUS_CANCELLED;
        return;
      }
      Status = FApi.Start(handle);
      if (Status != SANE_STATUS_GOOD) return;
      SANE_Parameters sp;
      Status = FApi.GetParameters(handle, &sp);
      if (Status != SANE_STATUS_GOOD) return;
      TScanParameters p;
      p.Format = int(sp.format);
      p.LastFrame = sp.last_frame;
      p.BytesPerLine = sp.bytes_per_line;
      p.PixelsPerLine = sp.pixels_per_line;
      p.Lines = sp.lines < 0 ? -1 : sp.lines;
      p.Depth = sp.depth;
      Code = Assembler.BeginFrame(p);
      if (Code != ResultOk) return;
      const int frames = p.Format >= TScanParameters::Red ? 3 : 1;
      for (;;) {
        SANE_Int length = 0;
        const SANE_Status status = FApi.Read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
        if (CancelRequested) {
          Status = SANE_STATUS_CANCELLED;
          return;
        }
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) {
          Status = status;
          return;
        }
        Code = Assembler.Add(buffer.data(), size_t(std::max<SANE_Int>(length, 0)));
        if (Code != ResultOk) return;
        const int expected = Assembler.RowsExpected();
        Percent = expected > 0 ? int((int64_t(frame) * expected + std::min(Assembler.RowsDone(), expected)) *
                                     100 / (int64_t(expected) * frames))
                               : -1;
      }
      Code = Assembler.EndFrame();
      if (Code != ResultOk) return;
      ++frame;
    }
    Percent = 100;
  }

  const TSaneApi& FApi;
  const std::string FDevice;
};

// ---- the dialogs

// The device choice: the listed devices, the first one selected.
int ChooseDevice(QWidget* parent, const std::vector<TScanDevice>& devices) {
  QDialog dialog(parent);
  dialog.setObjectName("ScanSourceDialog");
  dialog.setWindowTitle("Select Source");
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("ScanSourceList");
  list->setStyleSheet("QListWidget::item { padding: 4px 2px; }");
  for (const TScanDevice& device : devices) {
    QString text = (device.Vendor + " " + device.Model).trimmed();
    if (!device.Type.isEmpty()) text += " (" + device.Type + ")";
    auto* item = new QListWidgetItem(text + "\n" + device.Name, list);
    item->setToolTip(device.Name);
  }
  layout->addWidget(list);
  auto* none = new QLabel("No scanner was found", &dialog);
  none->setVisible(devices.empty());
  layout->addWidget(none);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("Select");
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!devices.empty());
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (!devices.empty()) list->setCurrentRow(0);
  dialog.resize(420, 260);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentRow();
}

// The scan's progress with a Cancel button. Closing it cancels as well; it
// stays until the worker has stopped.
class TScanProgress : public QDialog {
 public:
  TScanProgress(QWidget* parent, TScanJob& job) : QDialog(parent), FJob(job) {
    setObjectName("ScanProgressDialog");
    setWindowTitle("Lumeno Desktop");
    auto* layout = new QVBoxLayout(this);
    FLabel = new QLabel("Scanning...", this);
    layout->addWidget(FLabel);
    FBar = new QProgressBar(this);
    FBar->setObjectName("ScanProgressBar");
    FBar->setRange(0, 100);
    FBar->setValue(0);
    layout->addWidget(FBar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    FCancel = buttons->button(QDialogButtonBox::Cancel);
    FCancel->setObjectName("ScanCancelButton");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &TScanProgress::reject);
    connect(&FPoll, &QTimer::timeout, this, &TScanProgress::Poll);
    FPoll.start(30);
    resize(360, sizeHint().height());
  }

  void reject() override {
    if (FJob.Done) {
      QDialog::reject();
      return;
    }
    FJob.Cancel();
    FCancel->setEnabled(false);
    FLabel->setText("Cancelling...");
  }

 private:
  void Poll() {
    const int percent = FJob.Percent;
    if (percent < 0) {
      FBar->setRange(0, 0);  // a moving bar: the page's length is not known
    } else {
      FBar->setRange(0, 100);
      FBar->setValue(percent);
    }
    if (FJob.Done) {
      FPoll.stop();
      accept();
    }
  }

  TScanJob& FJob;
  QLabel* FLabel = nullptr;
  QProgressBar* FBar = nullptr;
  QPushButton* FCancel = nullptr;
  QTimer FPoll;
};

}  // namespace

void TForm1::ScanImage1Click() {
  // One scan at a time: the menu stays usable while the devices are listed.
  static bool busy = false;
  if (busy) return;
  const TSaneApi* api = LoadSane();
  if (!api) {
    QMessageBox box(QMessageBox::Warning, "Lumeno Desktop", SaneMissingText, QMessageBox::Ok, this);
    box.exec();
    return;
  }
  busy = true;
  struct TBusy {
    ~TBusy() { busy = false; }
  } busyGuard;
  QPointer<TForm1> self(this);
  TSaneSession session(*api);

  // Listing asks every backend, network scanners included, which may take
  // seconds: the window keeps painting meanwhile.
  std::vector<TScanDevice> devices;
  SANE_Status status = SANE_STATUS_GOOD;
  RunBeside([&] {
    SANE_Int version = 0;
    status = api->Init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) return;
    session.Open = true;
    const SANE_Device** list = nullptr;
    status = api->GetDevices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD || !list) return;
    for (; *list; ++list) {
      const SANE_Device& d = **list;
      devices.push_back({QString::fromUtf8(d.name ? d.name : ""), QString::fromUtf8(d.vendor ? d.vendor : ""),
                         QString::fromUtf8(d.model ? d.model : ""), QString::fromUtf8(d.type ? d.type : "")});
    }
  });
  if (!self) return;
  if (status != SANE_STATUS_GOOD) throw std::runtime_error(api->StrStatus(status));

  const int chosen = ChooseDevice(this, devices);
  if (!self || chosen < 0) return;

  TScanJob job(*api, devices[size_t(chosen)].Name.toStdString());
  std::thread worker([&job] { job.Run(); });
  {
    TScanProgress progress(this, job);
    progress.exec();
  }
  worker.join();
  if (!self) return;
  if (job.CancelRequested) return;
  if (job.Code != ResultOk)
    // A scan is too large only for the memory guard.
    throw std::runtime_error(
        ResultMessage(job.Code, devices[size_t(chosen)].Name.toStdString(), TReadReport{GuardSquareSide()}));
  if (job.Status != SANE_STATUS_GOOD) throw std::runtime_error(api->StrStatus(job.Status));
  TwainTwainAcquire(job.Assembler.TakeBitmap());
}

void TForm1::TwainTwainAcquire(TDisplayBitmap&& bitmap) {
  if (bitmap.Empty()) return;
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(std::move(bitmap));
  ShowsCurrentFile = false;
  // Like a pasted picture: the status bar and the current file still name
  // the file last opened.
  Image4->setEnabled(true);
}

}  // namespace lumeno
