// The window itself: building the controls, the layout routine, and the
// window commands that stand in for a system frame.
#include "app/MainWindow.h"
#include "app/Slideshow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "app/Widgets.h"

namespace lumeno {

namespace {

// The starting size only; Resizer lays the window out from its actual size.
constexpr int ClientWidth = 1003;
constexpr int ClientHeight = 635;
constexpr int TitleBarHeight = 48;
constexpr int StatusBarHeight = 33;
constexpr int ButtonWidth = 48;
constexpr int GripSize = 32;
constexpr int OverlayWidth = 585;
// Resizer also compares against this to tell an overlay that has grown after its creation.
constexpr int OverlayHeight = 369;

// Mouse travel that turns a press on a bar into a move (a press alone may
// still become a double click).
constexpr int DragThreshold = 3;

TImageButton* MakeButton(QWidget* parent, const char* name, const QString& icon,
                         const QString& tip) {
  auto* button = new TImageButton(icon, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->resize(ButtonWidth, TitleBarHeight);
  return button;
}

}  // namespace

TForm1::TForm1(const QStringList& arguments, const QString& settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      Settings(settingsPath.isEmpty()
                       ? DefaultSettingsPath(QCoreApplication::applicationDirPath())
                       : settingsPath),
      FArguments(arguments) {
  setObjectName("TForm1");
  setWindowTitle("Lumeno Desktop");
  setWindowIcon(QIcon(":/icons/lumeno.svg"));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setMinimumSize(440, 200);
  // The window is still hidden, so Qt holds the resize event back until it is shown. That matters
  // because resizeEvent lays out panels that are created only below.
  resize(ClientWidth, ClientHeight);

  CreateTitleBar();

  ImgView321 = new TImageView(this);
  ImgView321->setObjectName("ImgView321");
  ImgView321->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ImgView321, &TImageView::WheelTurned, this, &TForm1::MouseWheel);
  // The corner grip lives on the view, over its scroll bars' corner.
  // It sticks out of the view by 2 pixels to the right and 3 below.
  Image7 = new TGrip(ImgView321, QColor(0x9a, 0x9a, 0x9a), QPoint(5, 6));
  Image7->setObjectName("Image7");
  Image7->resize(GripSize, GripSize);
  Image7->installEventFilter(this);

  CreateStatusBar();
  CreateGrid();
  CreateOverlays();
  // Must follow CreateOverlays, which makes the panel that this call fills and enlarges.
  CreateKeysPanel();
  CreateRegisterPanel();
  CreateMenus();
  CreateViewerAdditions();
  connect(ImgView321, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu2->popup(ImgView321->mapToGlobal(pos)); });

  // Dropped files open like chosen ones.
  setAcceptDrops(true);

  // The grip sits in the view's bottom-right corner.
  Image7->move(width() - Image7->width(), ImgView321->height() - Image7->height());

  // The window may grow down to the bottom of the usable part of its screen.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect work = screen->availableGeometry();
    // The limit is the bottom edge of the usable area, not its height: an area 1050 high that
    // starts at y 30 allows 1080. ContinueDrag keeps to it when it sizes the window itself.
    setMaximumHeight(work.y() + work.height());
    // Start centred on the usable area.
    move(work.x() + std::max(0, (work.width() - width()) / 2),
         work.y() + std::max(0, (work.height() - height()) / 2));
  }

  LoadSettings();
  Browser.CurrentIndex = -1;
  RegisterListReady = false;
  OpenFilterReady = false;
  // No resize event has arrived yet, so the first layout is asked for here, once all controls
  // exist.
  Resizer();
  StartFileGiven = !FArguments.isEmpty();
  ImgView321->setFocus();
}

// The body runs before QWidget deletes the child controls, so they still exist while the settings
// are saved. The slideshow is stopped ahead of everything else.
TForm1::~TForm1() {
  if (FSlideshow) FSlideshow->Stop();
  FormDestroy();
  // Nothing more is shown: the workers' results are dropped, and the loaders
  // wait for the workers under way as they go.
  Browser.StopThumbs();
  Pictures.Drop();
}

void TForm1::FormDestroy() {
  setAcceptDrops(false);
  SaveSettings();
}

void TForm1::CreateTitleBar() {
  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->resize(ClientWidth - 2, TitleBarHeight);
  Panel1->setFont(WindowFont(16));
  Panel1->SetCaption("Lumeno Desktop");
  // The filter makes the bar act as a window frame: dragging it moves the window and a double
  // click maximizes or restores it.
  Panel1->installEventFilter(this);

  Image6 = MakeButton(Panel1, "Image6", "menu", "Menu");
  Image5 = MakeButton(Panel1, "Image5", "open", "Open");
  Image4 = MakeButton(Panel1, "Image4", "save", "Save as");
  Image2 = MakeButton(Panel1, "Image2", "minimize", "Minimize");
  Image3 = MakeButton(Panel1, "Image3", "maximize", "Maximize");
  Image1 = MakeButton(Panel1, "Image1", "close", "Close");
  Image1->SetHoverColor(QColor(0xE8, 0x11, 0x23), Qt::white);
  Image6->move(0, 0);
  Image5->move(ButtonWidth, 0);
  Image4->move(2 * ButtonWidth, 0);
  // UpdatePlace also reads this enabled state and shows the zoom only while the button is enabled.
  Image4->setEnabled(false);

  // Bound to pressed, not clicked, so the menu opens as the button goes down.
  connect(Image6, &TImageButton::pressed, this, &TForm1::Image6MouseDown);
  connect(Image5, &TImageButton::clicked, this, &TForm1::Image5Click);
  connect(Image4, &TImageButton::clicked, this, &TForm1::Image4Click);
  connect(Image2, &TImageButton::clicked, this, &TForm1::Image2Click);
  connect(Image3, &TImageButton::clicked, this, &TForm1::Image3Click);
  connect(Image1, &TImageButton::clicked, this, &TForm1::Image1Click);
}

void TForm1::CreateStatusBar() {
  StatusPanel = new TPanel(this);
  StatusPanel->setObjectName("StatusPanel");
  StatusPanel->resize(ClientWidth - 2, StatusBarHeight);
  StatusPanel->setFont(WindowFont(15));
  StatusPanel->installEventFilter(this);
  // While the bar is hidden, Resizer gives its height to the view.
  StatusPanel->hide();

  auto makeLabel = [this](const char* name) {
    auto* label = new QLabel(StatusPanel);
    label->setObjectName(name);
    label->setFont(WindowFont(15));
    // Lets a press on a label reach StatusPanel, whose filtered events move the window.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    label->setPalette(pal);
    label->setFixedHeight(StatusBarHeight);
    label->move(0, 0);
    return label;
  };
  Label4 = makeLabel("Label4");
  Label4->move(12, 0);
  Label5 = makeLabel("Label5");
  Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabelBytes = makeLabel("LabelBytes");
  LabelPlace = makeLabel("LabelPlace");
  LabelPlace->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Image8 = new TGrip(StatusPanel, QColor(0xA8, 0xA8, 0xA8), QPoint(3, 3));
  Image8->setObjectName("Image8");
  Image8->resize(GripSize, StatusBarHeight);
  Image8->installEventFilter(this);
}

// The overlays are children of the window, not of the view, so Resizer has to place and raise them
// over it.
void TForm1::CreateOverlays() {
  auto makeOverlay = [this](const char* name) {
    auto* panel = new TPanel(this);
    panel->setObjectName(name);
    panel->resize(OverlayWidth, OverlayHeight);
    panel->hide();
    return panel;
  };
  RegisterPanel = makeOverlay("RegisterPanel");
  AboutPanel = makeOverlay("AboutPanel");
  KeysPanel = makeOverlay("KeysPanel");
}

// Label5 keeps its right edge 13 pixels left of the status bar's right edge
// (the client's, when the status bar spans the window) while its width
// follows its text.
void TForm1::PlaceLabel5() {
  Label5->adjustSize();
  Label5->setFixedHeight(StatusBarHeight);
  // A panel 1001 wide and a label 80 wide give x = 1001 + 2 - 80 - 13 = 910. The label must have
  // its new width by now.
  Label5->move(StatusPanel->width() + 2 - Label5->width() - 13, 0);
  // The file's size follows the picture's size; the place in the folder and
  // the zoom stand left of the format.
  if (LabelBytes) {
    LabelBytes->adjustSize();
    LabelBytes->setFixedHeight(StatusBarHeight);
    LabelBytes->move(Label4->x() + (Label4->text().isEmpty() ? 0 : Label4->width() + 18), 0);
  }
  if (LabelPlace) {
    LabelPlace->adjustSize();
    LabelPlace->setFixedHeight(StatusBarHeight);
    // Measured from Label5, so that one has to be placed first. With Label5 at 910 and a width of
    // 100 this gives 910 - 100 - 24 = 786; without a format text the gap is dropped.
    LabelPlace->move(Label5->x() - LabelPlace->width() - (Label5->text().isEmpty() ? 0 : 24), 0);
  }
}

// Builds up to two parts, for example "3 / 12" and "50 %". Either is left out when it does not
// apply, and the label may end up empty.
void TForm1::UpdatePlace() {
  if (!LabelPlace) return;
  QStringList parts;
  const bool fromFile = !CurrentFile.isEmpty() && ShowsCurrentFile;
  // The order of the tests counts: Has must accept the index before FileList is read with it. The
  // path is compared so that the place is shown only when the browser's entry is the current file.
  if (fromFile && Browser.FilePosition() > 0 && Browser.Has(Browser.CurrentIndex) &&
      Browser.FileList[size_t(Browser.CurrentIndex)].Path == CurrentFile)
    parts << QString("%1 / %2").arg(Browser.FilePosition()).arg(Browser.FileCount());
  if (!ImgView321->Bitmap().Empty() && Image4->isEnabled())
    parts << QString::number(std::lround(ImgView321->Scale() * 100)) + " %";
  LabelPlace->setText(parts.join("    "));
  // The label is aligned by its right edge, so each change of text needs a new placement.
  PlaceLabel5();
}

// Computes the whole layout from the window's present size and from which bars are hidden, so it
// has to run again after either changes. The status bar gets its width before its labels and grip
// are placed, and the view takes what the bars leave.
void TForm1::Resizer() {
  const int cw = width();
  const int ch = height();

  Panel1->setGeometry(1, 1, cw - 2, Panel1->height());
  Image1->move(Panel1->width() - ButtonWidth, 0);
  Image3->move(Panel1->width() - 2 * ButtonWidth, 0);
  Image2->move(Panel1->width() - 3 * ButtonWidth, 0);

  StatusPanel->move(1, ch - StatusPanel->height() - 1);
  // Without the title bar (full screen) the view fills the window up to its
  // edges: no band of the black background stays above the picture, nor a
  // one-pixel frame around it.
  const bool titleShown = !Panel1->isHidden();
  const int edge = titleShown ? 1 : 0;
  const int span = titleShown ? Panel1->width() : cw;
  const int viewTop = titleShown ? Panel1->height() + 2 : 0;
  int viewWidth = 0;
  // isHidden reports an explicit hide, so the layout comes out right even before the window itself
  // is on screen.
  const bool gridShown = DG && !DG->isHidden();
  if (gridShown) {
    // In a window 1003 wide with its title bar, span is 1001 and the view gets 500. The grid then
    // starts at 502 and is 500 wide, which leaves one pixel between them and one at the right
    // edge.
    viewWidth = span / 2;
    DG->setGeometry(edge + viewWidth + 1, viewTop, span - viewWidth - 1, DG->height());
    StatusPanel->resize(viewWidth, StatusPanel->height());
    if (StatusPanel2) {
      StatusPanel2->setGeometry(DG->x(), StatusPanel->y(), DG->width(), StatusPanel2->height());
      if (Image11) Image11->move(StatusPanel2->width() - Image11->width(), Image11->y());
    }
  } else {
    viewWidth = span;
    StatusPanel->resize(cw - 2, StatusPanel->height());
  }
  PlaceLabel5();
  // These are coordinates of the view, the grip's parent. In a 1003 by 635 window the grip ends at
  // 1003, 587, while the view measures 1001 by 584 with the status bar hidden.
  Image7->move(cw - Image7->width(), ch - Image7->height() - Panel1->height());
  Image8->move(StatusPanel->width() - Image8->width(), 0);

  const bool statusShown = !StatusPanel->isHidden();
  // With both bars in a window 635 high this is 635 - 50 - 33 - 2 = 550: the view ends at 600 and
  // the status bar starts at 601, with one pixel left below it.
  const int viewHeight =
      statusShown ? ch - viewTop - StatusPanel->height() - 2 : ch - viewTop - edge;
  ImgView321->setGeometry(edge, viewTop, viewWidth, viewHeight);
  Image7->raise();

  if (gridShown) {
    const int gridHeight = ch - viewTop - (StatusPanel2 ? StatusPanel2->height() : 0) - 2;
    DG->resize(DG->width(), gridHeight);
    ImgView321Resize();
  }

  for (TPanel* overlay : {RegisterPanel, AboutPanel, KeysPanel}) {
    // Centred on the view's height but not moved down by viewTop. For the 531 high shortcuts panel
    // and a view of 584 this gives 26, which the next step raises to 50; in a window 550 high it
    // gives way to 19, so the bottom still fits.
    int y = (viewHeight - overlay->height()) / 2;
    // The shortcuts panel, taller by the added keys, stays below the title
    // bar where the window leaves room for it.
    if (overlay->height() > OverlayHeight) y = std::max(y, std::min(viewTop, ch - overlay->height()));
    overlay->move((cw - overlay->width()) / 2, y);
    overlay->raise();
  }
}

// Any change of size also closes an open overlay.
void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Resizer();
  KeysPanel->hide();
  AboutPanel->hide();
  RegisterPanel->hide();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A closed window wants no more thumbnails nor the picture under way.
  Browser.StopThumbs();
  DropPendingPicture();
  QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  // The state can change without the button, through the window manager for instance, so the icon
  // follows the event and not the click.
  if (event->type() == QEvent::WindowStateChange) UpdateMaximizeButton();
  QWidget::changeEvent(event);
}

void TForm1::UpdateMaximizeButton() {
  const bool maximized = windowState() & Qt::WindowMaximized;
  Image3->SetIcon(maximized ? "restore" : "maximize");
  Image3->setToolTip(maximized ? "Restore" : "Maximize");
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FShown) {
    // Set before the call, so that a show event arriving during FormShow does not run it again.
    // Later shows skip it.
    FShown = true;
    FormShow();
  }
}

// ---------------------------------------------------------------- window commands

void TForm1::Image1Click() { close(); }

void TForm1::Image2Click() {
  if (windowState() & Qt::WindowMinimized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  else
    showMinimized();
}

// Flips the maximized bit alone and leaves the other state bits as they are. The button's icon is
// updated through changeEvent.
void TForm1::Image3Click() {
  if (windowState() & Qt::WindowMaximized)
    setWindowState(windowState() & ~Qt::WindowMaximized);
  else
    setWindowState(windowState() | Qt::WindowMaximized);
  Resizer();
}

// The position is in screen coordinates, as a popup needs: the window's left edge, just below the
// title bar.
QPoint TForm1::MainMenuPosition() const {
  const QRect frame = frameGeometry();
  return {frame.x(), frame.y() + Panel1->height() + 1};
}

void TForm1::Image6MouseDown() { PopupMenu1->popup(MainMenuPosition()); }

// Records where a move or resize starts. A move is refused while the window is maximized or full
// screen, and then the drag state is left untouched; sizing is not refused here.
bool TForm1::BeginDrag(TDrag kind, const QPoint& globalPos) {
  if (kind == TDrag::Move && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return false;
  FDrag = kind;
  FDragManual = false;
  FDragHandedOver = false;
  FDragStartMouse = globalPos;
  FDragStartGeometry = geometry();
  return true;
}

void TForm1::ContinueDrag(const QPoint& globalPos) {
  // After the handover the window manager does the work, and further mouse moves must not move the
  // window a second time.
  if (FDrag == TDrag::None || FDragHandedOver) return;
  const QPoint delta = globalPos - FDragStartMouse;
  if (!FDragManual) {
    // The length is the sum of both axes: 1 across and 1 down is 2 and still waits, 2 and 1 make 3
    // and start the move. Sizing has no threshold.
    if (FDrag == TDrag::Move && delta.manhattanLength() < DragThreshold) return;
    // Let the window manager move or size the window; without one (a bare X
    // server) the window follows the mouse itself.
    QWindow* window = windowHandle();
    // Both calls return false where the platform cannot do this, which selects the manual way
    // below.
    const bool handed = window && (FDrag == TDrag::Move
                                       ? window->startSystemMove()
                                       : window->startSystemResize(Qt::RightEdge | Qt::BottomEdge));
    if (handed) {
      FDragHandedOver = true;
      return;
    }
    // Remembered for the rest of the drag, so neither the threshold nor the window manager is
    // asked again, even if the pointer returns to its start.
    FDragManual = true;
  }
  if (FDrag == TDrag::Move) {
    // Start position plus total travel: since the mouse is read in screen coordinates, the
    // window's own movement does not disturb the delta.
    move(FDragStartGeometry.topLeft() + delta);
  } else {
    // A start of 1003 by 635 dragged by -700, 10 would be 303 by 645; the minimum width makes it
    // 440 by 645, before the maximum is applied.
    const QSize size = (FDragStartGeometry.size() + QSize(delta.x(), delta.y()))
                           .expandedTo(minimumSize())
                           .boundedTo(maximumSize());
    resize(size);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The filter is active from CreateTitleBar on, before the view exists, hence the test of the
  // pointer.
  if (ImgView321 && watched == ImgView321) {
    if (event->type() == QEvent::Resize) ImgView321Resize();
    return QWidget::eventFilter(watched, event);
  }
  if (ImgView321 && watched == ImgView321->viewport()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
        type == QEvent::MouseButtonRelease)
      if (ViewEdgeEvent(event)) return true;
    return QWidget::eventFilter(watched, event);
  }
  if (DG && watched == DG->viewport()) {
    if (GridCornerEvent(event)) return true;
    return QWidget::eventFilter(watched, event);
  }
  // From here on only the two bars, which move the window, and the three grips, which size it, are
  // handled.
  const bool bar = watched == Panel1 || watched == StatusPanel;
  const bool grip = watched == Image7 || watched == Image8 || watched == Image11;
  if (!bar && !grip) return QWidget::eventFilter(watched, event);

  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      // A refused move leaves no drag started, yet the press is consumed all the same.
      BeginDrag(bar ? TDrag::Move : TDrag::Size, mouse->globalPosition().toPoint());
      // Sizing is offered to the window manager at the press itself, while a bar waits for
      // movement so that a double click stays possible.
      if (grip) ContinueDrag(mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() & Qt::LeftButton) ContinueDrag(mouse->globalPosition().toPoint());
      // Moves are consumed only during a drag; plain hovering goes on to the widget.
      return FDrag != TDrag::None;
    }
    case QEvent::MouseButtonRelease:
      FDrag = TDrag::None;
      return true;
    case QEvent::MouseButtonDblClick:
      // The first press of the pair may have begun a move, which must not go on while the window
      // changes its state.
      FDrag = TDrag::None;
      if (bar && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image3Click();
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumeno
