// The main menu (behind the menu button) and the view's context menu. Items
// whose tools are not part of the program yet are shown disabled.
#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

namespace {

// Builds the window's two menus, connects their items to the window's handlers, and holds the few
// handlers that mostly work on the menus themselves. CreateMenus makes the main menu and the
// view's context menu; CreateViewerAdditions then inserts a further group into the main menu, so
// it has to run second. The recent-files submenu is rebuilt from Settings.RecentFiles, and the
// sort items pass a changed copy of Settings.Sort to SetFolderSort. For the status bar, the item's
// check mark is the state and the panel follows it.
const char* MenuStyle =
    "QMenu { background: #ffffff; border: 1px solid #c8c8c8; padding: 6px 0; }"
    "QMenu::item { padding: 7px 36px 7px 30px; color: #202020; background: transparent; }"
    "QMenu::item:selected { background: #e8eef7; }"
    "QMenu::item:disabled { color: #a6a6a6; }"
    "QMenu::item:disabled:selected { background: transparent; }"
    "QMenu::separator { height: 1px; background: #e2e2e2; margin: 5px 12px; }"
    "QMenu::indicator { width: 14px; height: 14px; left: 9px; }";

// The parent owns the menu. Submenus are made here as well, with the window as parent, so they get
// the font and style directly and do not depend on the menu that opens them.
QMenu* MakeMenu(QWidget* parent, const char* name) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  menu->setFont(WindowFont(14));
  // The sheet's 30 px left padding keeps captions clear of the check mark, which covers 9 to 23 px
  // (9 left plus 14 wide).
  menu->setStyleSheet(MenuStyle);
  return menu;
}

// Appends at the end of the menu, so the order of the calls is the order on screen. The menu owns
// the action.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool available) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setEnabled(available);
  return action;
}

}  // namespace

// The menu button Image6 must exist before this runs, because the main menu's aboutToHide signal
// is connected to it.
void TForm1::CreateMenus() {
  PopupMenu1 = MakeMenu(this, "PopupMenu1");
  ScanImage1 = AddItem(PopupMenu1, "ScanImage1", "Scan Image", true);
  PrintImage1 = AddItem(PopupMenu1, "PrintImage1", "Print Image", true);
  PopupMenu1->addSeparator();
  DesktopScreenshot1 = AddItem(PopupMenu1, "DesktopScreenshot1", "Desktop Screenshot", false);
  WebsiteScreenshot1 = AddItem(PopupMenu1, "WebsiteScreenshot1", "Website Screenshot", false);
  YoutubeScreenshot1 = AddItem(PopupMenu1, "YoutubeScreenshot1", "Youtube Screenshot", false);
  PopupMenu1->addSeparator();
  Countusedcolors1 = AddItem(PopupMenu1, "Countusedcolors1", "Count used colors", true);
  CreateScreenSaver1 = AddItem(PopupMenu1, "CreateScreenSaver1", "Create Screen Saver", false);
  PopupMenu1->addSeparator();
  Registerformats1 = AddItem(PopupMenu1, "Registerformats1", "Register formats", true);
  Statusbar1 = AddItem(PopupMenu1, "Statusbar1", "Statusbar", true);
  Statusbar1->setCheckable(true);
  Keyboardshortcuts1 = AddItem(PopupMenu1, "Keyboardshortcuts1", "Keyboard shortcuts", true);
  Browseimages1 = AddItem(PopupMenu1, "Browseimages1", "Browse images", true);
  Browseimages1->setCheckable(true);
  CreateViewChoicesMenu();
  TryAnotherFormat1 = AddItem(PopupMenu1, "TryAnotherFormat1", "Try another format", true);
  // The window's key handler takes N; the menu shows it.
  TryAnotherFormat1->setShortcut(QKeySequence(Qt::Key_N));
  // With the default window-wide context the action would take the key before the window's key
  // handler got it. The widget context limits it to the menu itself, so the key is displayed but
  // still reaches the handler.
  TryAnotherFormat1->setShortcutContext(Qt::WidgetShortcut);
  PopupMenu1->addSeparator();
  Website1 = AddItem(PopupMenu1, "Website1", "Website", false);
  About1 = AddItem(PopupMenu1, "About1", "About", false);
  // The items added as unavailable above are not connected to a handler in this method. The call
  // comes after they have been created.
  CreateOnlineCommands();

  // The handlers toggle the check marks themselves, so that calling them
  // directly and choosing the item behave alike: undo the menu's own toggle.
  connect(Statusbar1, &QAction::triggered, this, [this] {
    // Example: the bar is shown and the item checked. Qt unchecks it before triggered is emitted,
    // this line checks it again, and Statusbar1Click unchecks it and hides the bar. Without this
    // line the two toggles would cancel out and the bar would stay.
    Statusbar1->setChecked(!Statusbar1->isChecked());
    Statusbar1Click();
  });
  connect(Keyboardshortcuts1, &QAction::triggered, this, &TForm1::Keyboardshortcuts1Click);
  connect(Registerformats1, &QAction::triggered, this, &TForm1::Registerformats1Click);
  connect(Countusedcolors1, &QAction::triggered, this, &TForm1::Countusedcolors1Click);
  connect(TryAnotherFormat1, &QAction::triggered, this, &TForm1::TryAnotherFormat1Click);
  connect(ScanImage1, &QAction::triggered, this, &TForm1::ScanImage1Click);
  connect(PrintImage1, &QAction::triggered, this, &TForm1::PrintImage1Click);
  connect(Browseimages1, &QAction::triggered, this, [this] {
    Browseimages1->setChecked(!Browseimages1->isChecked());
    Browseimages1Click();
  });
  // The menu button never sees the release of the press that opened the menu.
  connect(PopupMenu1, &QMenu::aboutToHide, Image6, &TImageButton::ResetState);

  PopupMenu2 = MakeMenu(this, "PopupMenu2");
  Prev1 = AddItem(PopupMenu2, "Prev1", "< Prev", true);
  Next1 = AddItem(PopupMenu2, "Next1", "Next >", true);
  PopupMenu2->addSeparator();
  CopytoClipboard1 = AddItem(PopupMenu2, "CopytoClipboard1", "Copy to Clipboard", true);
  PastefromClipboard1 = AddItem(PopupMenu2, "PastefromClipboard1", "Paste from Clipboard", true);
  PopupMenu2->addSeparator();
  Delete1 = AddItem(PopupMenu2, "Delete1", "Delete", true);
  PopupMenu2->addSeparator();
  ZoomIn1 = AddItem(PopupMenu2, "ZoomIn1", "Zoom In", true);
  ZoomOut1 = AddItem(PopupMenu2, "ZoomOut1", "Zoom Out", true);
  PopupMenu2->addSeparator();
  FullScreen1 = AddItem(PopupMenu2, "FullScreen1", "FullScreen", true);
  FullScreen1->setCheckable(true);

  connect(Prev1, &QAction::triggered, this, &TForm1::PrevImage);
  connect(Next1, &QAction::triggered, this, &TForm1::NextImage);
  connect(CopytoClipboard1, &QAction::triggered, this, &TForm1::CopyToClipboard);
  connect(PastefromClipboard1, &QAction::triggered, this, &TForm1::PasteFromClipboard);
  connect(Delete1, &QAction::triggered, this, &TForm1::DeleteFile);
  connect(ZoomIn1, &QAction::triggered, this, &TForm1::ZoomIn);
  connect(ZoomOut1, &QAction::triggered, this, &TForm1::ZoomOut);
  connect(FullScreen1, &QAction::triggered, this, [this] {
    FullScreen1->setChecked(!FullScreen1->isChecked());
    FullScreen1Click();
  });
}

// Needs the finished main menu, with Website1 in it, and the picture view, whose signals are
// connected at the end.
void TForm1::CreateViewerAdditions() {
  // Added to the main menu as a group of their own after "View choices":
  // the habits of every viewer, each with its key.
  const QList<QAction*> items = PopupMenu1->actions();
  // Relies on a separator standing directly above Website1. Each later insertion goes right before
  // this action, so the new entries appear in the order of the calls: Open recent, Fit to window,
  // Actual size, Rotate and flip, Slideshow, Sort by.
  QAction* before = items[items.indexOf(Website1) - 1];  // the separator above "Website"
  // This second separator opens the new group; the one found above closes it.
  PopupMenu1->insertSeparator(before);
  OpenRecent1 = MakeMenu(this, "OpenRecent1");
  OpenRecent1->setTitle("Open recent");
  OpenRecent1->menuAction()->setObjectName("OpenRecentItem");
  PopupMenu1->insertMenu(before, OpenRecent1);
  connect(OpenRecent1, &QMenu::aboutToShow, this, &TForm1::UpdateRecentMenu);
  // Filling the list now also sets the submenu's enabled state before the main menu is first
  // opened.
  UpdateRecentMenu();

  // Makes an item that displays its key. Main menu items go in before the closing separator, while
  // submenu items are appended. An empty key sequence, as the sort items pass, shows no key.
  auto item = [this, before](QMenu* menu, const char* name, const QString& caption,
                             const QKeySequence& key) {
    QAction* action = new QAction(caption, menu);
    action->setObjectName(name);
    // The window's key handler does the work; the menu shows the key.
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    if (menu == PopupMenu1)
      menu->insertAction(before, action);
    else
      menu->addAction(action);
    return action;
  };
  FitToWindow1 = item(PopupMenu1, "FitToWindow1", "Fit to window", QKeySequence(Qt::Key_F));
  ActualSize1 = item(PopupMenu1, "ActualSize1", "Actual size", QKeySequence(Qt::Key_1));
  RotateFlip1 = MakeMenu(this, "RotateFlip1");
  RotateFlip1->setTitle("Rotate and flip");
  PopupMenu1->insertMenu(before, RotateFlip1);
  RotateRight1 = item(RotateFlip1, "RotateRight1", "Rotate right", QKeySequence(Qt::Key_R));
  RotateLeft1 = item(RotateFlip1, "RotateLeft1", "Rotate left", QKeySequence(Qt::SHIFT | Qt::Key_R));
  FlipHorizontal1 = item(RotateFlip1, "FlipHorizontal1", "Flip horizontally", QKeySequence(Qt::Key_H));
  FlipVertical1 = item(RotateFlip1, "FlipVertical1", "Flip vertically", QKeySequence(Qt::Key_V));
  Slideshow1 = item(PopupMenu1, "Slideshow1", "Slideshow", QKeySequence(Qt::Key_F5));

  SortBy1 = MakeMenu(this, "SortBy1");
  SortBy1->setTitle("Sort by");
  PopupMenu1->insertMenu(before, SortBy1);
  // An action group is exclusive by default, so checking one sort key unchecks the other two.
  // Descending stays out of the group because it combines with any of them.
  auto* keys = new QActionGroup(SortBy1);
  SortByName1 = item(SortBy1, "SortByName1", "Name", {});
  SortByDate1 = item(SortBy1, "SortByDate1", "Date", {});
  SortBySize1 = item(SortBy1, "SortBySize1", "Size", {});
  for (QAction* a : {SortByName1, SortByDate1, SortBySize1}) {
    a->setCheckable(true);
    keys->addAction(a);
  }
  SortBy1->addSeparator();
  SortDescending1 = item(SortBy1, "SortDescending1", "Descending", {});
  SortDescending1->setCheckable(true);

  connect(FitToWindow1, &QAction::triggered, this, &TForm1::FitToWindow);
  connect(ActualSize1, &QAction::triggered, this, &TForm1::ActualSize);
  connect(RotateRight1, &QAction::triggered, this, &TForm1::RotateRight);
  connect(RotateLeft1, &QAction::triggered, this, &TForm1::RotateLeft);
  connect(FlipHorizontal1, &QAction::triggered, this, &TForm1::FlipHorizontal);
  connect(FlipVertical1, &QAction::triggered, this, &TForm1::FlipVertical);
  connect(Slideshow1, &QAction::triggered, this, &TForm1::StartSlideshow);
  // Starts from the current sort and replaces only the key, so the direction is kept: choosing
  // Date while sorted by Name descending gives Date descending.
  auto sortBy = [this](TSortKey key) {
    TFolderSort sort = Settings.Sort;
    sort.Key = key;
    SetFolderSort(sort);
  };
  connect(SortByName1, &QAction::triggered, this, [sortBy] { sortBy(TSortKey::Name); });
  connect(SortByDate1, &QAction::triggered, this, [sortBy] { sortBy(TSortKey::Date); });
  connect(SortBySize1, &QAction::triggered, this, [sortBy] { sortBy(TSortKey::Size); });
  // Here the state after Qt's own toggle is used directly, so the toggle is not undone as it is
  // for the status bar item.
  connect(SortDescending1, &QAction::triggered, this, [this](bool on) {
    TFolderSort sort = Settings.Sort;
    sort.Descending = on;
    SetFolderSort(sort);
  });
  // Applies the order held in the settings through the same call a menu choice makes, once the
  // sort items exist.
  SetFolderSort(Settings.Sort);

  connect(ImgView321, &TImageView::DoubleClicked, this, &TForm1::FitToWindow);
  connect(ImgView321, &TImageView::ZoomWheelTurned, this, &TForm1::ZoomWheelAt);
}

// Clearing the menu also deletes its old actions and their connections, so repeated calls do not
// pile up entries. An empty list disables the submenu. A disabled submenu does not open and so
// cannot refresh itself through aboutToShow; code that adds the first entry has to call this
// directly.
void TForm1::UpdateRecentMenu() {
  OpenRecent1->clear();
  for (const QString& path : Settings.RecentFiles) {
    QAction* action = OpenRecent1->addAction(QFileInfo(path).fileName());
    action->setToolTip(path);
    action->setData(path);
    // The path is captured by value, since the list may change before the item is chosen.
    connect(action, &QAction::triggered, this, [this, path] { OpenRecent(path); });
  }
  OpenRecent1->setEnabled(!Settings.RecentFiles.isEmpty());
}

void TForm1::OpenRecent(const QString& path) {
  // isFile is also false for a folder, so an entry whose path now names a folder is dropped too.
  if (!QFileInfo(path).isFile()) {
    // Gone since: dropped from the list.
    Settings.RecentFiles.removeAll(path);
    UpdateRecentMenu();
    return;
  }
  OpenChosenFile(path);
}

// Flips the check mark first and then sets the panel from it, so the two agree whoever calls this.
// Resizer runs last because the layout has to take the panel's new visibility into account.
void TForm1::Statusbar1Click() {
  Statusbar1->setChecked(!Statusbar1->isChecked());
  StatusPanel->setVisible(Statusbar1->isChecked());
  Resizer();
}

// Only one of the three overlays is meant to show, so the other two are hidden first. Raising the
// panel puts it above its sibling controls, which could otherwise cover it.
void TForm1::Keyboardshortcuts1Click() {
  AboutPanel->hide();
  RegisterPanel->hide();
  Resizer();
  KeysPanel->show();
  KeysPanel->raise();
}

}  // namespace lumeno
