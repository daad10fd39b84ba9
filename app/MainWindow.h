// TForm1: the program's one window. It has no system frame: its own white
// title bar (Panel1) carries the menu, open and save buttons and the window
// buttons, the picture view fills the middle, and an optional status bar
// (StatusPanel) names the shown file, its size and its format.
//
// The window keeps its controls, the shown picture, the zoom and its own
// moving and sizing; each feature keeps its state in an object of its own,
// and the window's handlers hand over to it:
//   Settings  TSettings (Settings.*): LumenoD.ini, read once, written on close
//   Browser   TFolderBrowser (FolderBrowser.*): the listed folder, the current
//             entry, the thumbnails and their workers
//   Pictures  TPictureLoader (PictureLoader.*): the view's decode workers
//   Online    TOnlineTools (OnlineTools.*): screenshots, web services, the
//             screen saver's player, the update check
//   the scanner: ScanPage (ScanImage.*) over the SANE loader (SaneLibrary.*)
//             and TScanAssembler (ScanAssembler.*)
//
// The window's own code is split by area: this file and MainWindow.cpp
// (layout, window commands), OpenPath.cpp (opening pictures, dropped files,
// the open dialog), ZoomAndKeys.cpp (zoom ladder, full screen, keys, wheel),
// Menus.cpp, KeysPanel.cpp, Settings.cpp, FolderList.cpp (stepping through
// the listed folder), ThumbBrowser.cpp (the thumbnail grid), SaveAs.cpp
// (the Save dialog), PictureTools.cpp (clipboard, delete, colour count),
// Screenshots.cpp, ScreenSaver.cpp, AboutPanel.cpp and WebServices.cpp (the
// online commands), RegisterPanel.cpp (file type registration).
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/FolderBrowser.h"
#include "app/OnlineTools.h"
#include "app/PictureLoader.h"
#include "app/Settings.h"
#include "app/ViewChoices.h"
#include "core/DisplayBitmap.h"
#include "core/ImageBuffer.h"
#include "core/Orientation.h"
#include "write/SaveImage.h"

class QAction;
class QFileDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QPlainTextEdit;

namespace lumeno {

class TDrawGrid;
class TFlatButton;
class TGrip;
class TImageButton;
class TImageView;
class TLinkLabel;
class TPanel;

// The zoom ladder: twenty scale factors, index 9 is 1.0.
inline constexpr std::array<double, 20> ZoomLevels = {
    0.05, 0.07, 0.1, 0.15, 0.2, 0.25, 0.3, 0.5, 0.7, 1.0,
    1.5,  2,    3,   4,    5,   6,    7,   8,   12,  16};
inline constexpr int ZoomIndexOne = 9;

// The ladder step that shows a bitmap of bitmapW x bitmapH whole in a view of
// viewW x viewH: 1.0 when it fits, else the largest step not above the
// needed factor. A picture is never enlarged to fit.
int ZoomIndexToFit(int bitmapW, int bitmapH, int viewW, int viewH);

// Archives and programs, which are never pictures: opening one does nothing.
bool RefusedExtension(const QString& path);

// The open dialog's filter: all files first, then every registered
// extension, then BMP.
QString OpenDialogFilter();

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // arguments: the command line without the program's name and options;
  // the first one names a picture (or a folder) to open when the window is
  // first shown.
  explicit TForm1(const QStringList& arguments = {},
                  const QString& settingsPath = QString(), QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- state
  QString CurrentFile;            // full path of the shown picture; empty when none
  bool StartFileGiven = false;
  bool OpenFilterReady = false;
  bool RegisterListReady = false;
  int SavedMaxHeight = 0;         // kept while in full screen
  bool SavedStatusVisible = false;
  int ZoomIndex = ZoomIndexOne;   // one value for the whole run

  // The listed folder, its entries and thumbnails, the current entry
  // (FileList, CurrentIndex, LastCell).
  TFolderBrowser Browser;

  // ---- controls, under their object names
  TPanel* Panel1 = nullptr;
  TImageButton* Image6 = nullptr;  // main menu
  TImageButton* Image5 = nullptr;  // open
  TImageButton* Image4 = nullptr;  // save as
  TImageButton* Image2 = nullptr;  // minimise
  TImageButton* Image3 = nullptr;  // maximise / restore
  TImageButton* Image1 = nullptr;  // close
  TImageView* ImgView321 = nullptr;
  TGrip* Image7 = nullptr;
  TPanel* StatusPanel = nullptr;
  QLabel* Label4 = nullptr;        // picture size
  QLabel* Label5 = nullptr;        // format
  TGrip* Image8 = nullptr;
  // The thumbnail grid and its status bar (the listed folder and a grip).
  TDrawGrid* DG = nullptr;
  TPanel* StatusPanel2 = nullptr;
  QLabel* Label41 = nullptr;
  TGrip* Image11 = nullptr;
  TPanel* RegisterPanel = nullptr;
  TPanel* AboutPanel = nullptr;
  TPanel* KeysPanel = nullptr;
  TFlatButton* Panel9 = nullptr;   // "OK" of the shortcuts overlay
  // The register panel (RegisterPanel.cpp): the extensions' check list,
  // its count label and the "REGISTER" and "CANCEL" buttons.
  QListWidget* CheckListBox1 = nullptr;
  QLabel* Label7 = nullptr;
  TFlatButton* Panel3 = nullptr;
  TFlatButton* Panel4 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;

  QMenu* PopupMenu1 = nullptr;
  QAction* ScanImage1 = nullptr;
  QAction* PrintImage1 = nullptr;
  QAction* DesktopScreenshot1 = nullptr;
  QAction* WebsiteScreenshot1 = nullptr;
  QAction* YoutubeScreenshot1 = nullptr;
  QAction* Countusedcolors1 = nullptr;
  QAction* CreateScreenSaver1 = nullptr;
  QAction* Registerformats1 = nullptr;
  QAction* Statusbar1 = nullptr;
  QAction* Keyboardshortcuts1 = nullptr;
  QAction* Browseimages1 = nullptr;
  QAction* Website1 = nullptr;
  QAction* About1 = nullptr;
  // Additions to the main menu.
  QMenu* OpenRecent1 = nullptr;
  QAction* FitToWindow1 = nullptr;
  QAction* ActualSize1 = nullptr;
  QMenu* RotateFlip1 = nullptr;
  QAction* RotateRight1 = nullptr;
  QAction* RotateLeft1 = nullptr;
  QAction* FlipHorizontal1 = nullptr;
  QAction* FlipVertical1 = nullptr;
  QAction* Slideshow1 = nullptr;
  QMenu* SortBy1 = nullptr;
  QAction* SortByName1 = nullptr;
  QAction* SortByDate1 = nullptr;
  QAction* SortBySize1 = nullptr;
  QAction* SortDescending1 = nullptr;

  QMenu* PopupMenu2 = nullptr;
  QAction* Prev1 = nullptr;
  QAction* Next1 = nullptr;
  QAction* CopytoClipboard1 = nullptr;
  QAction* PastefromClipboard1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* FullScreen1 = nullptr;

  // LumenoD.ini: read once when the window is made, written when it closes.
  TSettings Settings;
  // The online tools: screenshots, web services, the screen saver's player
  // and the update check, with the settings' addresses.
  TOnlineTools Online{this, Settings.Web};

  // ---- the open path
  // Decodes path and shows it; false when nothing new is shown. With
  // showMessages false a failure changes nothing (folder stepping).
  bool OpenImage(const QString& path, bool showMessages);
  // The same, with the decode on a worker thread: the window goes on
  // answering meanwhile, and done (if any) runs with the result once the
  // picture is shown or refused. The picture asked for last wins: a decode
  // overtaken by a newer request, or by a picture shown otherwise (pasted,
  // scanned, captured), is dropped when it ends and its done never runs.
  using TOpenDone = std::function<void(bool shown)>;
  void RequestImage(const QString& path, bool showMessages, TOpenDone done = {});
  // True while a requested picture is being decoded.
  bool PicturePending() const { return Pictures.Pending(); }
  // True while thumbnails are being made.
  bool ThumbsPending() const { return Browser.ThumbsPending(); }
  // Drops the decode under way: what the view shows now stays.
  void DropPendingPicture();
  // For a command that asks before it works on the shown picture (save,
  // print, delete, screen saver): the decode under way is dropped, so the
  // picture does not change under the question, and stepping goes on from
  // the shown file's entry.
  void HoldShownPicture();
  // Shows a decoded picture as if it had been opened from path.
  void ShowBuffer(TQBitmap buffer, const QString& path, const QString& formatText,
                  Orientation upright = Orientation::Normal);
  void ShowDetails(const QString& path, const QString& formatText);
  void ClearImage(const QString& message);
  // The window's title, as the task bar and the window switcher show it:
  // "NAME - Lumeno Desktop" while a picture from a file is shown, else
  // "Lumeno Desktop". The drawn title bar keeps its own caption.
  void UpdateWindowTitle();
  // Opens a dropped or chosen file: the picture is fitted to the view when it
  // opens, and its folder is listed either way.
  void OpenChosenFile(const QString& path);
  // Lists the entries of folder, selecting name (folder navigation).
  void ListFiles(const QString& folder, const QString& name);
  void NextImage();
  void PrevImage();
  void FirstImage();
  void LastImage();
  // Stepping without the grid: tries the entries from index on, by step,
  // up to last, until one opens. done, if any, runs with true when one was
  // shown and with false when none opened (never when overtaken).
  void StepFrom(int index, int last, int step, TOpenDone done = {});
  // The grid cell (row, column) of a list index.
  QPoint IndexToColRow(int index) const;

  // ---- the thumbnail grid
  bool GridShown() const;
  void Browseimages1Click();
  // Shows or hides the grid beside the view (and makes the missing
  // thumbnails when it is shown).
  void ShowGrid(bool on);
  // Lists folder, opens its first picture and shows the grid.
  void OpenFolder(const QString& folder);
  // Makes the missing thumbnails of the listed folder on worker threads, in
  // folder order; each cell fills in when its thumbnail is ready, and the
  // window works on meanwhile. The grid's current cell is the current entry
  // (the first one when nothing is selected).
  void MakeThumbs();
  // Queues the thumbnail of one entry in the present run.
  void MakeThumb(int index);
  // Lists a folder entry's folder in the grid (double click or Enter).
  void OpenFolderEntry(int index);
  void DGDrawCell(QPainter& painter, int col, int row, QRect rect, bool selected);
  bool DGSelectCell(int col, int row);
  void DGDblClick(QPoint viewportPos);
  void DGMouseMove(QPoint viewportPos);
  // Lays out the grid beside the view after the view's width changed.
  void ImgView321Resize();

  // ---- save as (SaveAs.cpp)
  // Asks for a file name; empty when the dialog was cancelled.
  QString RunSaveDialog();
  // Writes the shown picture to fileName in the format its extension names;
  // a failure is reported with the system's text and leaves an existing file
  // whole. Nothing is written while no picture is shown.
  bool SaveAs(const QString& fileName);
  // How Save encodes: the view choices' colours and C64 palette.
  EncodeOptions SaveOptions() const;

  // ---- clipboard, delete, colour count (PictureTools.cpp)
  // Copy and the colour count work on the shown picture and do nothing while
  // none is shown. Paste shows the clipboard's picture, if any. Delete moves
  // the current file to the Trash after asking, then shows the next picture.
  void CopyToClipboard();
  void PasteFromClipboard();
  void DeleteFile();
  void Countusedcolors1Click();

  // ---- view choices (ViewChoices.cpp)
  // True while the view shows the picture decoded from CurrentFile (not a
  // pasted one): only that one is decoded anew when a decoding choice changes.
  bool ShowsCurrentFile = false;

  // ---- "Try another format" (main menu, key N): the file last opened,
  // shown or not, and the reader that shows it (nullptr: none did).
  QAction* TryAnotherFormat1 = nullptr;
  QString FormatFile;
  ReaderFn FormatReader = nullptr;
  void TryAnotherFormat1Click();
  QMenu* ViewChoices1 = nullptr;
  QAction* PixelAspect1 = nullptr;
  QAction* EnlargeSmall1 = nullptr;
  QMenu* C64Palette1 = nullptr;  // one checkable item per palette
  QAction* BlendInterlaced1 = nullptr;
  QAction* FittedColors1 = nullptr;
  void SetPixelAspect(bool on);
  void SetEnlargeSmall(bool on);
  void SetC64Palette(C64PaletteChoice choice);
  void SetBlendInterlaced(bool on);
  void SetFittedColors(bool on);
  // The thumbnail of a decoded picture as the view choices show it.
  TDisplayBitmap MakeThumbnail(const TQBitmap& buffer) const;

  // ---- print and scan (PrintImage.cpp, ScanImage.cpp)
  // Prints the shown picture on one page after the print dialog; nothing
  // while none is shown.
  void PrintImage1Click();
  // Lets the user pick a scanner and scans a page, which becomes the shown
  // picture through TwainTwainAcquire.
  void ScanImage1Click();
  void TwainTwainAcquire(TDisplayBitmap&& bitmap);

  // ---- layout and window commands
  void Resizer();
  void LoadSettings();
  void SaveSettings();
  void Image1Click();
  void Image2Click();
  void Image3Click();
  void Image4Click();
  void Image5Click();
  void Image6MouseDown();
  void Statusbar1Click();
  void Keyboardshortcuts1Click();
  void Panel9Click();

  // ---- file type registration (RegisterPanel.cpp)
  void Registerformats1Click();
  void Panel3Click();
  void Panel4Click();
  void RegisterExt();
  // The program the registered types open; empty: the running program.
  QString RegisterProgramPath;
  // How often RegisterExt has told the desktop that file types changed.
  int ShellNotifications = 0;

  // ---- screenshots, web services, screen saver, About (Screenshots.cpp,
  // WebServices.cpp, ScreenSaver.cpp, AboutPanel.cpp)
  void DesktopScreenshot1Click();
  // Hides the window, captures the primary screen into the view and shows
  // the window again; false, after saying so, where the screen cannot be read.
  bool GrabScreenshot();
  // How the primary screen is read; empty: through the platform. A null
  // picture means the platform refused.
  static std::function<QImage()> ScreenGrab;
  // The menu commands ask for an address; these take it.
  void WebsiteScreenshot1Click();
  void WebsiteScreenshot(const QString& address);
  void YoutubeScreenshot1Click();
  void YoutubeScreenshot(const QString& address);
  void CreateScreenSaver1Click();
  void Website1Click();
  void About1Click();
  void Panel6Click();
  void Panel8Click();  // the update check
  void Label6Click();
  void Label6MouseEnter();
  void Label6MouseLeave();
  QLabel* Label3 = nullptr;            // the version
  QPlainTextEdit* Memo1 = nullptr;     // the terms of use
  TLinkLabel* Label6 = nullptr;        // the maker's web address
  TFlatButton* Panel6 = nullptr;       // "OK"
  TFlatButton* Panel8 = nullptr;       // "UPDATE?"
  QFileDialog* SaveDialog2 = nullptr;  // the screen saver's Save dialog

  // ---- zoom, full screen, keys
  void AdjustZoom();
  void DoZoom();
  void ZoomIn();
  void ZoomOut();
  // Fit to the window (F, a double click on the picture): the largest scale
  // that shows the whole picture, small pictures enlarged too; off the
  // ladder until the next zoom step. Actual size (1, keypad /): scale 1.
  void FitToWindow();
  void ActualSize();
  // Ctrl+wheel: one ladder step per notch, around the pointer at pos.
  void ZoomWheelAt(int delta, QPointF pos);
  // The scale the view shows: FitScale after FitToWindow, else the ladder's.
  double FitScale = 0;  // 0: the ladder
  double ShownScale() const;
  // The zoom, the place in the folder and the file's size in the status bar.
  void UpdatePlace();
  // The resampler for a scale and the brief note when it changed.
  void ApplyZoomLook(double scale, double before);
  QLabel* LabelBytes = nullptr;  // the file's size, beside the picture's
  QLabel* LabelPlace = nullptr;  // "12 / 151" and the zoom, left of the format

  // ---- turning the shown picture (PictureEdits.cpp): R, Shift+R, H, V.
  // The view shows the picture turned; Save writes it as shown, and the
  // title says it is edited until it is saved or another picture is shown.
  void TurnPicture(Orientation turn);
  void RotateRight() { TurnPicture(Orientation::RotateRight); }
  void RotateLeft() { TurnPicture(Orientation::RotateLeft); }
  void FlipHorizontal() { TurnPicture(Orientation::MirrorX); }
  void FlipVertical() { TurnPicture(Orientation::MirrorY); }
  bool PictureEdited = false;

  // ---- slideshow (Slideshow.cpp): F5 or the menu, in full screen over the
  // folder list, a picture every Settings.SlideshowSeconds; any key ends it.
  void StartSlideshow();
  void StopSlideshow();
  bool SlideshowRunning() const;
  void SlideshowStep();

  // ---- recent files and the folder's order (Menus.cpp, FolderList.cpp)
  // Opens a file of the "Open recent" list; one that is gone is dropped.
  void OpenRecent(const QString& path);
  void UpdateRecentMenu();
  void SetFolderSort(TFolderSort sort);
  // Opens the first of several files and lists only them for stepping; a
  // folder among the dropped ones is opened as a folder.
  void OpenDroppedFiles(const QStringList& paths);
  void GoFullscreen();
  void LeaveFullscreen();
  bool IsFullscreen() const;
  void FullScreen1Click();
  // The window's key handler; true when the key did something.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void MouseWheel(int delta);

  // Where the main menu pops up, in screen coordinates.
  QPoint MainMenuPosition() const;

 signals:
  // The save button's action ran (button click or Ctrl+S), also with no
  // picture shown: the Save As dialog answers it.
  void Image4Clicked();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateTitleBar();
  void CreateStatusBar();
  void CreateOverlays();
  void CreateKeysPanel();
  void CreateRegisterPanel();
  void CreateMenus();
  void CreateViewChoicesMenu();
  void UpdateViewChoicesMenu();
  // After a decoding choice changed: the shown file decoded anew, and the
  // thumbnails made anew.
  void DecodeAgain();
  void RemakeThumbs();
  void CreateGrid();
  void UpdateGridCounts();
  // The split between view and grid: the view's right edge can be dragged.
  bool ViewEdgeEvent(QEvent* event);
  // Without the status bar the grid's bottom-right corner sizes the window.
  bool GridCornerEvent(QEvent* event);
  void PlaceLabel5();
  void FormShow();
  void FormDestroy();
  void UpdateMaximizeButton();
  // The About panel's controls and the menu items of the online commands.
  void CreateOnlineCommands();
  void CreateAboutPanel();
  // Shows a picture a web service sent, as a pasted one.
  void ShowWebPicture(const TQBitmap& buffer);

  // Moving the window by its bars and sizing it by its grips. The window
  // manager does it when it can; otherwise the window follows the mouse.
  enum class TDrag { None, Move, Size };
  TDrag FDrag = TDrag::None;
  bool FDragManual = false;
  bool FDragHandedOver = false;
  QPoint FDragStartMouse;
  QRect FDragStartGeometry;
  bool BeginDrag(TDrag kind, const QPoint& globalPos);
  void ContinueDrag(const QPoint& globalPos);

  // The window's place in the normal state, restored when full screen ends.
  QRect FNormalGeometry;
  // Full screen ends in the maximised window when it began there.
  bool FMaximizedBeforeFullscreen = false;

  bool FSplitDrag = false;
  // The view's pictures decode on worker threads (the thumbnails have a pool
  // of their own, in Browser); only the last request's result is shown.
  TPictureLoader Pictures;
  bool ShowDecoded(const QString& path, bool showMessages, TDecodedPicture&& picture);
  // The thumbnail run ended: the grid follows the current entry.
  void FinishThumbs();

  QStringList FArguments;
  bool FShown = false;
  std::unique_ptr<class TSlideshow> FSlideshow;
  void CreateViewerAdditions();
  int FWheelRest = 0;
};

}  // namespace lumeno
