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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/SaneLibrary.h"
#include "app/Widgets.h"
#include "read/ReadImage.h"

namespace lumeno {

namespace {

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

TDisplayBitmap ScanPage(QWidget* parent) {
  // One scan at a time: the menu stays usable while the devices are listed.
  static bool busy = false;
  if (busy) return {};
  const TSaneApi* api = LoadSane();
  if (!api) {
    QMessageBox box(QMessageBox::Warning, "Lumeno Desktop", SaneMissingText, QMessageBox::Ok, parent);
    box.exec();
    return {};
  }
  busy = true;
  struct TBusy {
    ~TBusy() { busy = false; }
  } busyGuard;
  QPointer<QWidget> self(parent);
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
  if (!self) return {};
  if (status != SANE_STATUS_GOOD) throw std::runtime_error(api->StrStatus(status));

  const int chosen = ChooseDevice(parent, devices);
  if (!self || chosen < 0) return {};

  TScanJob job(*api, devices[size_t(chosen)].Name.toStdString());
  std::thread worker([&job] { job.Run(); });
  {
    TScanProgress progress(parent, job);
    progress.exec();
  }
  worker.join();
  if (!self) return {};
  if (job.CancelRequested) return {};
  if (job.Code != ResultOk)
    // A scan is too large only for the memory guard.
    throw std::runtime_error(
        ResultMessage(job.Code, devices[size_t(chosen)].Name.toStdString(), TReadReport{GuardSquareSide()}));
  if (job.Status != SANE_STATUS_GOOD) throw std::runtime_error(api->StrStatus(job.Status));
  return job.Assembler.TakeBitmap();
}

void TForm1::ScanImage1Click() {
  QPointer<TForm1> self(this);
  TDisplayBitmap page = ScanPage(this);
  if (self) TwainTwainAcquire(std::move(page));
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
