// The main window: start-up, the open path and its messages, dropped files,
// the layout, the menus, the shortcuts overlay and the settings file.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include "app/CommandLine.h"
#include "app/DrawGrid.h"
#include "app/ImageView.h"
#include "desktop/RegisteredExtensions.h"
#include "app/Widgets.h"
#include "read/ReadImage.h"
#include "ModalTestSupport.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// Joins the captions into one string, with "-" for a separator, so that a single comparison covers
// wording, order and grouping of a menu. A submenu adds just its own caption, since actions() does
// not descend into it.
QString MenuCaptions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions()) captions << (action->isSeparator() ? "-" : action->text());
  return captions.join('|');
}

}  // namespace

// Qt Test calls the private slots in the order they are declared; a slot ending in _data fills a
// table, and its namesake then runs once per row and reads the row with QFETCH. The window tests
// build a new form with ShownForm, whose folder argument is where LumenoD.ini is read and written,
// act through the form's public members and call Settle before they look at the outcome of queued
// work. QVERIFY and QCOMPARE leave the running function at the first mismatch, so later lines may
// rely on earlier checks.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsEmptyWithoutArgument() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QCOMPARE(form->windowTitle(), QString("Lumeno Desktop"));
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->size(), QSize(1003, 635));
    QCOMPARE(form->minimumSize(), QSize(440, 200));
    QVERIFY(form->ImgView321->Bitmap().Empty());
    // isHidden() asks for the widget's own hidden state, not whether it can be seen on screen, so
    // the answer does not depend on its parents.
    QVERIFY(form->StatusPanel->isHidden());
    QVERIFY(!form->Statusbar1->isChecked());
    QVERIFY(!form->Image4->isEnabled());
    QCOMPARE(form->Browser.CurrentIndex, -1);
    QVERIFY(form->CurrentFile.isEmpty());
    // Starting without an argument must not read a folder. The list is therefore untouched: no
    // call counted, and index -1 instead of a position.
    QCOMPARE(form->Browser.ListCalls, 0);
    QCOMPARE(form->ZoomIndex, 9);
    QCOMPARE(form->Panel1->Caption(), QString("Lumeno Desktop"));
    // The controls answer to their published names.
    for (const char* name : {"Panel1", "Image1", "Image2", "Image3", "Image4", "Image5", "Image6",
                             "Image7", "Image8", "ImgView321", "StatusPanel", "Label4", "Label5",
                             "KeysPanel", "AboutPanel", "RegisterPanel", "Panel9", "PopupMenu1",
                             "PopupMenu2"})
      QVERIFY2(form->findChild<QObject*>(name), name);
  }

  // The message names the bare file, yet the folder is listed all the same and the missing name is
  // passed along with it. The message also turns the status bar and its menu check mark on,
  // although the settings folder is empty.
  void missingArgumentShowsMessageAndListsFolder() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.png");
    auto form = ShownForm(dir, {missing});
    QVERIFY(Settle(*form));
    QVERIFY(!form->StatusPanel->isHidden());
    QVERIFY(form->Statusbar1->isChecked());
    QCOMPARE(form->StatusPanel->Caption(), QString("File \"missing.png\" does not exist"));
    // A loose test for red: red above 150 and green below 80, so that the exact shade can change
    // without breaking the test.
    QCOMPARE(form->StatusPanel->CaptionColor().red() > 150 && form->StatusPanel->CaptionColor().green() < 80, true);
    QVERIFY(!form->Image4->isEnabled());
    QCOMPARE(form->Browser.ListCalls, 1);
    QCOMPARE(form->Browser.ListedFolder, dir.path());
    QCOMPARE(form->Browser.ListedName, QString("missing.png"));
    // The status bar that the message made visible has its place below the view.
    QCOMPARE(form->ImgView321->geometry().bottom() + 2, form->StatusPanel->y());
  }

  // A name typed into the open dialog: without extension it gets the
  // lower-case default suffix; where it does not exist as typed, the file
  // whose extension differs only in case is the one meant.
  void openDialogFindsTheTypedName_data() {
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("typed");
    QTest::newRow("no extension") << "a.png" << "a";
    QTest::newRow("extension in upper case on disk") << "b.JPG" << "b.jpg";
    QTest::newRow("default suffix, upper case on disk") << "c.PNG" << "c";
    QTest::newRow("exact") << "d.Png" << "d.Png";
  }
  // Types a name into the real file dialog and checks which file on disk was opened. For the row
  // "c" the suffix makes it "c.png", and the match that ignores case then leads to "c.PNG".
  void openDialogFindsTheTypedName() {
    QFETCH(QString, onDisk);
    QFETCH(QString, typed);
    // Two folders, so that the settings file cannot turn up among the pictures.
    QTemporaryDir dir, settings;
    const QString file = WritePng(dir.filePath(onDisk), 6, 4);
    // A decoy of another size: if the wrong file were opened, the size label would read 3x3
    // instead of 6x4.
    WritePng(dir.filePath("other.png"), 3, 3);
    auto form = ShownForm(settings);
    // The typed names carry no folder, so the form is given the pictures' folder first.
    form->ListFiles(dir.path(), QString());
    // The handler has to be in place before Image5Click brings the dialog up, as nothing else in
    // the test would answer it.
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      // Another kind of modal window is closed at once, so that the test goes on to fail at its
      // checks instead of waiting for a user.
      if (!dialog) {
        modal->close();
        return;
      }
      QCOMPARE(dialog->defaultSuffix(), QString("png"));
      // "fileNameEdit" is the object name of the input line in Qt's own file dialog. Where it
      // cannot be found the dialog is rejected, which ends the modal state.
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!edit) {
        dialog->reject();
        return;
      }
      edit->setText(typed);
      QTest::keyClick(edit, Qt::Key_Return);
      // A dialog that did not accept the name stays open after Return. Rejecting it lets the click
      // handler return, and the CurrentFile check then reports the failure.
      if (dialog->isVisible()) dialog->reject();
    });
    form->Image5Click();
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, file);
    QCOMPARE(form->Label4->text(), QString("6x4"));
    // The list must get the name as it stands on disk, not as typed: "b.JPG" for "b.jpg".
    QCOMPARE(form->Browser.ListedName, onDisk);
  }

  void argumentOpensWithoutFitting() {
    QTemporaryDir dir;
    // Wider than the 1001 pixels of the view at start size, so fitting would have to shrink it;
    // that makes the scale of 1.0 further down a real proof that no fitting took place.
    const QString wide = WritePng(dir.filePath("wide.png"), 2000, 60);
    auto form = ShownForm(dir, {wide});
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, wide);
    QCOMPARE(form->StatusPanel->Caption(), QString("wide.png"));
    QCOMPARE(form->StatusPanel->CaptionColor(), QColor(Qt::black));
    QCOMPARE(form->Label4->text(), QString("2000x60"));
    QCOMPARE(form->Label5->text(), QString("PNG Image"));
    QVERIFY(form->Image4->isEnabled());
    // Opened from the command line, the picture is not fitted to the view.
    QCOMPARE(form->ZoomIndex, 9);
    // Zoom index 9 and scale 1.0 belong together; the index is also 9 in an empty window.
    QCOMPARE(form->ImgView321->Scale(), 1.0);
    QCOMPARE(form->Browser.ListedFolder, dir.path());
    QCOMPARE(form->Browser.ListedName, QString("wide.png"));
  }

  // A bare file name has to be turned into a full path while the current folder is still the right
  // one. The old folder therefore comes back after Settle, when the file has been opened, and
  // before the comparisons, so a mismatch there does not leave later tests in a folder that is
  // about to be deleted.
  void relativeArgumentListsItsOwnFolder() {
    QTemporaryDir dir;
    WritePng(dir.filePath("rel.png"), 8, 8);
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto form = ShownForm(dir, {"rel.png"});
    QVERIFY(Settle(*form));
    QDir::setCurrent(before);
    QCOMPARE(form->CurrentFile, dir.filePath("rel.png"));
    QCOMPARE(form->Browser.ListedFolder, dir.path());
  }

  // Three dropped files cause one listing and one opening, both for the first of them. The second
  // drop starts with a file that does not exist, to show that the next one is not opened in its
  // place.
  void dropOpensFirstOfSeveralAndFits() {
    QTemporaryDir dir;
    // The width decides the fit: 1001 / 3000 is about 0.33, while the height of the view without
    // status bar, 584 / 1200, would allow about 0.49.
    const QString a = WritePng(dir.filePath("a.png"), 3000, 1200);
    const QString b = WritePng(dir.filePath("b.png"), 10, 10);
    const QString c = WritePng(dir.filePath("c.png"), 12, 12);
    auto form = ShownForm(dir);
    Drop(*form, {a, b, c});
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, a);
    QCOMPARE(form->Label4->text(), QString("3000x1200"));
    QCOMPARE(form->Browser.ListCalls, 1);
    QCOMPARE(form->Browser.ListedName, QString("a.png"));
    // Dropped pictures are fitted: 1001 / 3000 lies between 0.3 and 0.5.
    QCOMPARE(form->ZoomIndex, 6);

    // A failed first file reports itself; the others are listed for stepping.
    Drop(*form, {dir.filePath("gone.png"), b});
    QVERIFY(Settle(*form));
    QCOMPARE(form->StatusPanel->Caption(), QString("File \"gone.png\" does not exist"));
    QCOMPARE(form->Browser.ListedName, QString("gone.png"));
    // A failed opening leaves the zoom step of the previous picture as it was.
    QCOMPARE(form->ZoomIndex, 6);
    QCOMPARE(int(form->Browser.FileList.size()), 3);
  }

  // The names cover upper and mixed case as well as a double extension, so the refusal must ignore
  // case and must also catch "a.tar.gz".
  void archivesAndProgramsAreRefusedSilently_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"pack.zip", "PACK.ZIP", "tool.exe", "lib.dll", "a.rar", "a.tar",
                             "a.tar.gz", "a.7z", "cmd.Com"})
      QTest::newRow(name) << QString(name);
  }
  // The refusal goes by the name alone, since the content could be shown. Silent means that the
  // picture, the save button and the hidden status bar stay as they were.
  void archivesAndProgramsAreRefusedSilently() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString shown = WritePng(dir.filePath("shown.png"), 20, 10);
    // A refused file that is really a picture stays unopened.
    WritePng(dir.filePath(name), 5, 5);
    auto form = ShownForm(dir);
    // A picture of 20 x 10 is opened first, so there is something to lose: were the refused 5 x 5
    // file opened, the bitmap's width would change from 20 to 5.
    Drop(*form, {shown});
    QVERIFY(Settle(*form));
    QVERIFY(form->StatusPanel->isHidden());

    Drop(*form, {dir.filePath(name)});
    QVERIFY(Settle(*form));
    QCOMPARE(form->CurrentFile, shown);
    QCOMPARE(form->ImgView321->Bitmap().Width, 20);
    QVERIFY(form->StatusPanel->isHidden());
    QVERIFY(form->Image4->isEnabled());
    QCOMPARE(form->Browser.ListedName, name);  // its folder is still listed
  }

  // Covers both ways of failing. With true as second argument, OpenImage reports the failure and
  // clears the file name, labels and picture; with false it returns false and leaves the window
  // alone.
  void failuresReportTheirCodeAndBlankTheView() {
    QTemporaryDir dir;
    const QString shown = WritePng(dir.filePath("shown.png"), 30, 20);
    const QString empty = WriteBytes(dir.filePath("empty.png"), {});
    const QString broken = WriteBytes(dir.filePath("broken.png"), "not a picture at all");
    auto form = ShownForm(dir);

    struct Case {
      QString Path;
      ResultCode Code;
    };
    // Three different causes: a file of no bytes, a file whose bytes are no picture, and a path
    // with nothing behind it.
    for (const Case& c : {Case{empty, ResultEmpty}, Case{broken, ResultCantOpen},
                          Case{dir.filePath("none.koa"), ResultMissing}}) {
      // The good picture is opened again before the failing one in each round. Otherwise the
      // second and third case would find the labels already empty and the view already black, and
      // would prove nothing.
      QVERIFY(form->OpenImage(shown, true));
      QVERIFY(!form->OpenImage(c.Path, true));
      const std::string path = c.Path.toStdString();
      // The expected text comes from ResultMessage itself, so this checks that the right code and
      // path reach the status bar, not the wording.
      QCOMPARE(form->StatusPanel->Caption(), QString::fromStdString(ResultMessage(c.Code, path)));
      QVERIFY(form->StatusPanel->CaptionColor() != QColor(Qt::black));
      QVERIFY(form->CurrentFile.isEmpty());
      QVERIFY(form->Label4->text().isEmpty());
      QVERIFY(form->Label5->text().isEmpty());
      QVERIFY(!form->Image4->isEnabled());
      // The view keeps the size of the last picture, painted black.
      const TDisplayBitmap& bitmap = form->ImgView321->Bitmap();
      QCOMPARE(bitmap.Width, 30);
      QCOMPARE(bitmap.Height, 20);
      // 0xFF000000 is opaque black, with the alpha value in the top byte; a cleared buffer of
      // zeros would not pass.
      QVERIFY(std::all_of(bitmap.Bits.begin(), bitmap.Bits.end(),
                          [](uint32_t p) { return p == 0xFF000000; }));
    }

    // Without messages (folder stepping) a failure changes nothing.
    QVERIFY(form->OpenImage(shown, true));
    // The failures above turned the status bar on. This click hides it again, so that the check
    // below can tell whether the quiet failure brings it back.
    form->Statusbar1Click();
    QVERIFY(!form->OpenImage(broken, false));
    QCOMPARE(form->CurrentFile, shown);
    QVERIFY(form->StatusPanel->isHidden());
    QVERIFY(form->Image4->isEnabled());
    // Relies on the first pixel of the test picture not being black; a blanked view would hold
    // 0xFF000000 here.
    QCOMPARE(form->ImgView321->Bitmap().Bits[0] == 0xFF000000, false);
  }

  // The description is made from the file name: "mixed.Png" gives "PNG Image". OpenImage is called
  // directly and its results are read straight after it, without Settle.
  void formatTextIsTheUpperCasedExtension() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QVERIFY(form->OpenImage(WritePng(dir.filePath("mixed.Png"), 4, 3), true));
    QCOMPARE(form->Label5->text(), QString("PNG Image"));
    QCOMPARE(form->Label4->text(), QString("4x3"));
    // Label5 keeps its right edge 13 pixels inside the window's right edge.
    QCOMPARE(form->Label5->geometry().right() + 1, form->width() - 13);
  }

  // The smallest size is there because the overlays are larger than the window then, which makes
  // their centred positions negative.
  void layoutFollowsTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("status");
    QTest::newRow("start size, no status") << QSize(1003, 635) << false;
    QTest::newRow("start size, status") << QSize(1003, 635) << true;
    QTest::newRow("smallest, status") << QSize(440, 200) << true;
    QTest::newRow("odd size") << QSize(777, 513) << false;
  }
  // Pins the layout arithmetic to the window's size. A border of one pixel runs round the window,
  // the title bar takes rows 1 to 48, and the view starts at row 50.
  void layoutFollowsTheWindow() {
    QFETCH(QSize, size);
    QFETCH(bool, status);
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    if (status) form->Statusbar1Click();
    form->resize(size);
    // The window system may carry out a resize later, so the test waits for the size before it
    // reads any geometry.
    QTRY_COMPARE(form->size(), size);
    const int cw = size.width(), ch = size.height();
    QCOMPARE(form->Panel1->geometry(), QRect(1, 1, cw - 2, 48));
    QCOMPARE(form->Image1->geometry().right(), form->Panel1->width() - 1);
    QVERIFY(form->Image2->x() < form->Image3->x() && form->Image3->x() < form->Image1->x());
    // Checked with and without status bar, as the bar gets its place even while hidden. Its 33
    // rows from ch - 34 leave the last row of the window free as border.
    QCOMPARE(form->StatusPanel->geometry(), QRect(1, ch - 34, cw - 2, 33));
    // For a height of 635 the view has 584 rows without the status bar, 50 to 633. With it there
    // are 550, 50 to 599, then a free row, then the bar from 601 to 633.
    const int viewHeight = status ? ch - 50 - 35 : ch - 51;
    QCOMPARE(form->ImgView321->geometry(), QRect(1, 50, cw - 2, viewHeight));
    QCOMPARE(form->Image7->pos(), QPoint(cw - 32, ch - 32 - 48));
    QCOMPARE(form->Image8->x(), form->StatusPanel->width() - form->Image8->width());
    // The shortcuts panel is taller by the added rows.
    // The shortcuts panel is taller by the added rows and stays below the
    // title bar where the window has room for it.
    const int keysHeight = form->KeysPanel->height();
    // Centred across the window, (1003 - 585) / 2 = 209 at start size. Downwards it is centred in
    // the view but held at row 50 or below if it fits there; in a lower window the bound becomes
    // ch - keysHeight, which lines its bottom edge up with the window's.
    QCOMPARE(form->KeysPanel->pos(),
             QPoint((cw - 585) / 2, std::max((viewHeight - keysHeight) / 2, std::min(50, ch - keysHeight))));
    // This panel has no lower bound for its position. At 440 x 200 with status bar the view is 115
    // high, so y is (115 - 369) / 2 = -127 and x is (440 - 585) / 2 = -72, as integer division
    // drops the fraction towards zero.
    QCOMPARE(form->AboutPanel->pos(), QPoint((cw - 585) / 2, (viewHeight - 369) / 2));
  }

  // Grid and second status bar are shown and hidden directly here, which does not change the
  // window's size. Resizer is therefore called by hand each time to lay the parts out anew.
  void gridTakesHalfTheWidth() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QWidget* grid = form->DG;
    grid->show();
    form->StatusPanel2->show();
    form->Resizer();
    // At start size the title bar is 1001 wide and half is 500: the view takes columns 1 to 500,
    // column 501 stays free, and the grid takes 502 to 1001, 500 wide, leaving column 1002 as
    // border.
    const int half = form->Panel1->width() / 2;
    QCOMPARE(form->ImgView321->width(), half);
    // The grid stands above its own 33-pixel status bar.
    QCOMPARE(grid->geometry(), QRect(half + 2, 50, form->Panel1->width() - half - 1, form->height() - 50 - 33 - 2));
    QCOMPARE(form->StatusPanel2->geometry(), QRect(half + 2, form->StatusPanel->y(), grid->width(), 33));
    QCOMPARE(form->StatusPanel->width(), half);
    // The view must get its full width back once the grid is gone; a remembered half width would
    // show here.
    grid->hide();
    form->StatusPanel2->hide();
    form->Resizer();
    QCOMPARE(form->ImgView321->width(), form->width() - 2);
  }

  void resizingHidesTheOverlays() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->Keyboardshortcuts1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(!form->KeysPanel->isHidden());
    // Shown after the shortcuts overlay, because opening that one hides the About panel.
    form->AboutPanel->show();
    form->RegisterPanel->show();
    form->resize(800, 600);
    // The resize may arrive late, so this first check waits for it. The other two panels must be
    // hidden by then, without any further waiting.
    QTRY_VERIFY(form->KeysPanel->isHidden());
    QVERIFY(form->AboutPanel->isHidden());
    QVERIFY(form->RegisterPanel->isHidden());
  }

  // Compares the overlay with two parallel lists and checks that the texts fit. Entry i of both
  // lists belongs to the labels KeysKey and KeysText with number i + 1, so a new shortcut needs an
  // entry at the same place in both.
  void shortcutsOverlayListsTheKeys() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    form->AboutPanel->show();
    form->Keyboardshortcuts1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->AboutPanel->isHidden());
    QVERIFY(form->KeysPanel->isVisible());
    QStringList texts;
    for (const QLabel* label : form->KeysPanel->findChildren<QLabel*>()) texts << label->text();
    // Every key that steps is listed, and the wheel that zooms.
    const QStringList keys = {"Ctrl + O", "Ctrl + S",    "Ctrl + B", "Ctrl + P", "Ctrl + C",
                              "Ctrl + V", "+",           "-",        "Del",      "BkSpace",
                              "Space",    "Left, PgUp",  "Right, PgDn", "Home",  "End",
                              "F11",      "Escape",      "Wheel",
                              // the additions, below the two columns
                              "F", "1, Num /", "Num + -", "Ctrl+Wheel", "R", "Shift + R", "H", "V", "F5", "Drag",
                              "N"};
    const QStringList descriptions = {
        "Open file",          "Save file as",         "Browse files",  "Print file",
        "Copy to Clipboard",  "Paste from Clipboard", "Zoom in",       "Zoom out",
        "Delete opened file", "Previous file",        "Next file",     "Previous file",
        "Next file",          "First file",           "Last file",     "Enter/leave fullscreen",
        "Leave fullscreen",   "Zoom in/out",
        "Fit to window", "Actual size", "Zoom in/out", "Zoom at the pointer", "Rotate right",
        "Rotate left", "Flip horizontally", "Flip vertically", "Slideshow", "Move the picture",
        "Try another format"};
    // Counts the key labels by the start of their object names, so a label added to the panel
    // without an entry in the list is noticed; the loop alone would miss it.
    QCOMPARE(form->KeysPanel->findChildren<QLabel*>(QRegularExpression("^KeysKey")).size(),
             keys.size());
    QVERIFY(texts.contains("Keyboard shortcuts"));
    for (int i = 0; i < keys.size(); ++i) {
      const auto* key = form->KeysPanel->findChild<QLabel*>(QString("KeysKey%1").arg(i + 1));
      const auto* text = form->KeysPanel->findChild<QLabel*>(QString("KeysText%1").arg(i + 1));
      QVERIFY(key && text);
      QCOMPARE(key->text(), keys[i]);
      QCOMPARE(text->text(), descriptions[i]);
      // "Del" closes the left column; the right column starts at "BkSpace".
      // The additions stand in two columns of six and five below them.
      const bool left = i < 9 || (i >= 18 && i < 24);
      // With 29 entries, 0 to 8 stand on the left and 9 to 17 on the right, then 18 to 23 on the
      // left and 24 to 28 on the right. The label's left edge against half the panel's width
      // decides the side.
      QCOMPARE(key->x() < form->KeysPanel->width() / 2, left);
      QVERIFY(text->geometry().right() < form->KeysPanel->width());
      QVERIFY(!text->geometry().intersects(form->Panel9->geometry()));
      // Measured with the label's own font, so a longer description or a larger font that would be
      // cut off fails here.
      QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) <= text->width());
      QVERIFY(key->fontMetrics().horizontalAdvance(key->text()) < key->width());
    }
    QCOMPARE(form->Panel9->Caption(), QString("OK"));
    QTest::mouseClick(form->Panel9, Qt::LeftButton);
    QVERIFY(form->KeysPanel->isHidden());
  }

  void shortcutsOverlayClosesWithEscapeAndEnter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    // Escape closes the overlay first; full screen stays until the next one.
    QTest::newRow("Escape in full screen") << int(Qt::Key_Escape) << true;
  }
  // One key press must close the overlay and do nothing else, so the full-screen state is compared
  // with the row's starting value before the second key.
  void shortcutsOverlayClosesWithEscapeAndEnter() {
    QFETCH(int, key);
    QFETCH(bool, fullScreen);
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    if (fullScreen) form->GoFullscreen();
    form->Keyboardshortcuts1->trigger();
    QVERIFY(Settle(*form));
    QVERIFY(form->KeysPanel->isVisible());
    // The key goes to the picture view, not to the overlay, so closing must work while the view
    // receives the keys.
    QTest::keyClick(form->ImgView321, Qt::Key(key));
    QVERIFY(Settle(*form));
    QVERIFY(form->KeysPanel->isHidden());
    QCOMPARE(form->IsFullscreen(), fullScreen);
    // This Escape matters for the full-screen row, where it ends full screen now that no overlay
    // is in the way.
    QTest::keyClick(form->ImgView321, Qt::Key_Escape);
    QVERIFY(Settle(*form));
    QVERIFY(!form->IsFullscreen());
  }

  // Follows the window title through opening, stepping and both kinds of failure. The title seen
  // by the system changes with the file, while the caption drawn in Panel1 stays fixed.
  void windowTitleNamesTheShownFile() {
    QTemporaryDir dir;
    const QString a = WritePng(dir.filePath("a.png"), 8, 8);
    const QString b = WritePng(dir.filePath("b.png"), 8, 8);
    auto form = ShownForm(dir);
    QCOMPARE(form->windowTitle(), QString("Lumeno Desktop"));
    form->OpenChosenFile(a);
    QVERIFY(Settle(*form));
    QCOMPARE(form->windowTitle(), QString("a.png - Lumeno Desktop"));
    // The drawn title bar keeps its caption.
    QCOMPARE(form->Panel1->Caption(), QString("Lumeno Desktop"));
    // Space steps to the next file, which works here because OpenChosenFile also made the
    // neighbours in the folder known.
    QTest::keyClick(form->ImgView321, Qt::Key_Space);
    QVERIFY(Settle(*form));
    QCOMPARE(form->windowTitle(), QString("b.png - Lumeno Desktop"));
    // A file that fails quietly (stepping) leaves the title; one that fails
    // with its message shows none.
    QVERIFY(!form->OpenImage(dir.filePath("gone.png"), false));
    QCOMPARE(form->windowTitle(), QString("b.png - Lumeno Desktop"));
    // Same missing file as before; the second argument alone makes the difference between keeping
    // the title and dropping the file name from it.
    QVERIFY(!form->OpenImage(dir.filePath("gone.png"), true));
    QCOMPARE(form->windowTitle(), QString("Lumeno Desktop"));
    QCOMPARE(form->Panel1->Caption(), QString("Lumeno Desktop"));
  }

  // The column is text appended to the folder's path, except for "relative", which is a marker
  // that the test turns into a different kind of argument.
  void folderArgumentOpensItsFirstPictureBesideTheGrid_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("full path") << "";
    QTest::newRow("trailing separator") << "/";
    QTest::newRow("relative") << "relative";
  }
  void folderArgumentOpensItsFirstPictureBesideTheGrid() {
    QFETCH(QString, argument);
    // The settings folder is kept apart because the checks below count positions in the listed
    // folder, and one more file there could shift them.
    QTemporaryDir dir, settings;
    QDir(dir.path()).mkdir("sub");
    WriteBytes(dir.filePath("a.txt"), "not a picture");
    const QString b = WritePng(dir.filePath("b.png"), 30, 20);
    WritePng(dir.filePath("c.png"), 10, 10);
    const QString before = QDir::currentPath();
    QString given = dir.path() + argument;
    // The parent becomes the current folder and the bare folder name the argument: for /tmp/x that
    // is a change to /tmp and the argument "x".
    if (argument == "relative") {
      QDir::setCurrent(QFileInfo(dir.path()).absolutePath());
      given = QFileInfo(dir.path()).fileName();
    }
    auto form = ShownForm(settings, {given});
    QVERIFY(Settle(*form));
    QDir::setCurrent(before);

    // entries: .., sub, a.txt, b.png, c.png
    QCOMPARE(form->Browser.ListedFolder, dir.path());
    QCOMPARE(form->CurrentFile, b);
    // Counted from 0 with the parent entry included, so b.png is at 3. The folder and the text
    // file before it were skipped in the search for a picture.
    QCOMPARE(form->Browser.CurrentIndex, 3);
    QVERIFY(form->StatusPanel->isHidden());  // a.txt was passed over silently
    QCOMPARE(form->windowTitle(), QString("b.png - Lumeno Desktop"));
    QVERIFY(form->Browseimages1->isChecked());
    QVERIFY(form->DG->isVisible());
    // Entry 4 is c.png, which was never opened: its thumbnail comes from the grid and is finished
    // when Settle returns.
    QCOMPARE(form->Browser.FileList[4].Thumb.State, int(TThumb::HasThumb));
    // The grid's current cell is the shown picture's.
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), form->IndexToColRow(3));
    QCOMPARE(form->Browser.LastCell, 3);
  }

  // With nothing to open, the search ends without a message and the grid stands on its first cell.
  // Index 0 sets this apart from a window that listed no folder, where it is -1.
  void folderWithoutPicturesShowsTheGridOnly() {
    QTemporaryDir dir, settings;
    WriteBytes(dir.filePath("notes.txt"), "text");
    auto form = ShownForm(settings, {dir.path()});
    QVERIFY(Settle(*form));
    QVERIFY(form->CurrentFile.isEmpty());
    QVERIFY(form->StatusPanel->isHidden());
    QCOMPARE(form->windowTitle(), QString("Lumeno Desktop"));
    QVERIFY(form->DG->isVisible());
    QCOMPARE(form->Browser.ListedFolder, dir.path());
    QCOMPARE(form->Browser.CurrentIndex, 0);
    QCOMPARE(QPoint(form->DG->Col(), form->DG->Row()), QPoint(0, 0));
  }

  // The action column is an int because the enum is stored and compared by its number. The rows
  // also fix that a file name given before an option is kept, and that "--" itself is not passed
  // on as a path.
  void commandLineOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("paths");
    using A = TCommandLine::TAction;
    QTest::newRow("nothing") << QStringList() << int(A::Run) << QStringList();
    QTest::newRow("a file") << QStringList({"a.png"}) << int(A::Run) << QStringList({"a.png"});
    QTest::newRow("help") << QStringList({"--help"}) << int(A::Help) << QStringList();
    QTest::newRow("short help") << QStringList({"-h"}) << int(A::Help) << QStringList();
    QTest::newRow("version after a file")
        << QStringList({"a.png", "--version"}) << int(A::Version) << QStringList({"a.png"});
    QTest::newRow("the first option wins")
        << QStringList({"--version", "--help"}) << int(A::Version) << QStringList();
    QTest::newRow("-- ends the options")
        << QStringList({"--", "--help"}) << int(A::Run) << QStringList({"--help"});
    QTest::newRow("other dashes are names")
        << QStringList({"-x.png"}) << int(A::Run) << QStringList({"-x.png"});
  }
  void commandLineOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, paths);
    const TCommandLine line = ParseCommandLine(arguments);
    QCOMPARE(int(line.Action), action);
    QCOMPARE(line.Paths, paths);
  }

  // The program answers --help and --version on standard output, exit
  // status 0, without a display to connect to.
  void helpAndVersionPrintWithoutADisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("help") << "--help" << ViewerUsage();
    QTest::newRow("version") << "--version" << ViewerVersion();
  }
  // Runs the built program as a process of its own, since the test's own process already has a GUI
  // application.
  void helpAndVersionPrintWithoutADisplay() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // This variable may name a platform that needs no display. Left in place, it would let the
    // program start its window system unnoticed, and the test would pass for the wrong reason.
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(LUMENO_VIEWER, {option});
    QVERIFY(program.waitForFinished(20000));
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), expected);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    // The expected text comes from the same functions the program may use, so its beginning is
    // checked on its own; two equal but empty texts would otherwise pass.
    QVERIFY(expected.startsWith(option == "--help" ? "Usage: lumeno" : "Lumeno Desktop "));
  }

  void tryAnotherFormatShowsTheNextReadingOfTheFile() {
    // 32000 bytes that two layouts of PIC read: the 640 x 400 ST screen by
    // its size, and the 8-bit gray picture by its header (100 x 80, the check
    // word 12345 at 54). The screen is what the extension's reader takes.
    QTemporaryDir dir;
    // One bit per pixel gives 640 * 400 / 8 = 32000 bytes, the size by which the screen is
    // recognised.
    QByteArray bytes(32000, '\0');
    // Width and height are 16-bit words with the low byte first. Their high bytes, 1 and 3, stay
    // zero, as do the other header bytes not set here.
    bytes[0] = 100, bytes[2] = 80;
    bytes[54] = char(12345 & 0xFF), bytes[55] = char(12345 >> 8);
    // The pixels start at byte 76 and hold twice their column, 0 to 198. Pixel 1 is therefore 2,
    // which the view must show as 0xFF020202; the 8000 bytes end well inside the file.
    for (int i = 0; i < 100 * 80; ++i) bytes[76 + i] = char(i % 100 * 2);
    const QString file = dir.filePath("two.pic");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();
    auto form = ShownForm(dir, {file});
    QVERIFY(Settle(*form));
    QCOMPARE(form->Label4->text(), QString("640x400"));
    QCOMPARE(form->Label5->text(), QString("PIC Image"));
    // The status bar shows the format's name.
    if (form->StatusPanel->isHidden()) form->Statusbar1->trigger();
    QVERIFY(form->StatusPanel->isVisible());
    // Saves a picture of the window into the folder named by LUMENO_SCREENSHOTS and does nothing
    // if that is not set; the checks do not depend on it.
    const auto shot = [&](const char* name) {
      if (qEnvironmentVariableIsSet("LUMENO_SCREENSHOTS"))
        form->grab().save(qEnvironmentVariable("LUMENO_SCREENSHOTS") + "/" + name);
    };
    shot("try-1-screen.png");

    // Key N: the next reading, named in the status bar.
    QTest::keyClick(form.get(), Qt::Key_N);
    QVERIFY(Settle(*form));
    QCOMPARE(form->Label4->text(), QString("100x80"));
    QCOMPARE(form->Label5->text(), QString("8-bit gray picture with a check word (PIC)"));
    // Another reading is not another file: the path stays, while size, description and pixels
    // change.
    QCOMPARE(form->CurrentFile, file);
    QCOMPARE(form->ImgView321->Bitmap().Bits[1], 0xFF020202u);
    shot("try-2-gray.png");

    // The menu item goes on through the sizes (the headerless raw screen of
    // 32000 bytes ...) and comes round to the screen again.
    QStringList seen;
    // The list starts empty, so at least one step is made. The limit of 8 keeps the loop from
    // running forever if the first reading never comes back; the checks after it then fail.
    for (int i = 0; i < 8 && !seen.contains("PIC Image"); ++i) {
      form->TryAnotherFormat1->trigger();
      QVERIFY(Settle(*form));
      seen << form->Label5->text();
    }
    QVERIFY(seen.contains("Headerless raw picture, by size"));
    QCOMPARE(seen.last(), QString("PIC Image"));
    QCOMPARE(form->Label4->text(), QString("640x400"));
  }

  // Compares both menus whole, then the enabled items of both in one list, the main menu first.
  // "Open recent" is present but missing from the enabled ones, as this window starts with an
  // empty settings folder.
  void menusHoldEveryItemInOrder() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QCOMPARE(MenuCaptions(form->PopupMenu1),
             QString("Scan Image|Print Image|-|Desktop Screenshot|Website Screenshot|"
                     "Youtube Screenshot|-|Count used colors|Create Screen Saver|-|"
                     "Register formats|Statusbar|Keyboard shortcuts|Browse images|View choices|"
                     "Try another format|-|"
                     "Open recent|Fit to window|Actual size|Rotate and flip|Slideshow|Sort by|-|Website|About"));
    QCOMPARE(MenuCaptions(form->PopupMenu2),
             QString("< Prev|Next >|-|Copy to Clipboard|Paste from Clipboard|-|Delete|-|"
                     "Zoom In|Zoom Out|-|FullScreen"));
    // Only what works is enabled.
    QStringList enabled;
    for (const QMenu* menu : {form->PopupMenu1, form->PopupMenu2})
      for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
    QCOMPARE(enabled, QStringList({"Scan Image", "Print Image",
                                   "Desktop Screenshot", "Website Screenshot",
                                   "Youtube Screenshot", "Count used colors",
                                   "Create Screen Saver", "Register formats", "Statusbar",
                                   "Keyboard shortcuts", "Browse images", "View choices",
                                   "Try another format",
                                   "Fit to window", "Actual size", "Rotate and flip", "Slideshow", "Sort by",
                                   "Website", "About",
                                   "< Prev", "Next >",
                                   "Copy to Clipboard", "Paste from Clipboard", "Delete",
                                   "Zoom In", "Zoom Out", "FullScreen"}));
  }

  void mainMenuOpensBelowTheTitleBar() {
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    QTest::mousePress(form->Image6, Qt::LeftButton);
    QTRY_VERIFY(form->PopupMenu1->isVisible());
    // The title bar ends at row 48, so the menu starts at row 49, flush with the window's left
    // edge.
    QCOMPARE(form->MainMenuPosition(), form->frameGeometry().topLeft() + QPoint(0, 49));
    // An open popup takes mouse and keyboard input for itself, so it is closed before the form
    // goes away.
    form->PopupMenu1->hide();
  }

  // Two windows use the same folder one after the other. The inner blocks destroy the first before
  // the file is read and the second is built, so the state can pass between them through the file
  // alone.
  void statusbarSettingIsStored() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("LumenoD.ini");
    {
      auto form = ShownForm(dir);
      QVERIFY(form->StatusPanel->isHidden());
      form->Statusbar1->trigger();  // as chosen from the menu
      QVERIFY(Settle(*form));
      QVERIFY(!form->StatusPanel->isHidden());
      QVERIFY(form->Statusbar1->isChecked());
    }
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value("LumenoD/Statusbar").toString(), QString("1"));
    {
      auto form = ShownForm(dir);
      QVERIFY(!form->StatusPanel->isHidden());
      QVERIFY(form->Statusbar1->isChecked());
      form->Statusbar1->trigger();
      QVERIFY(Settle(*form));
      QVERIFY(form->StatusPanel->isHidden());
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // Looks at the raw text too, so that the section and key are written in plain INI form. Other
    // lines may stand between the section's heading and the key.
    QVERIFY2(text.contains(QRegularExpression("\\[LumenoD\\]\\s*\\n(.*\\n)*Statusbar=0")), qPrintable(text));
  }

  // A number other than 0 counts as on, so 7 shows the bar, while text such as "yes" counts as 0.
  // The key is ignored outside its own section.
  void settingsFileIsReadLikeAnIniFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");
    QTest::newRow("one") << QByteArray("[LumenoD]\nStatusbar=1\n") << true;
    QTest::newRow("zero") << QByteArray("[LumenoD]\nStatusbar=0\n") << false;
    QTest::newRow("any other number") << QByteArray("[LumenoD]\nStatusbar=7\n") << true;
    QTest::newRow("not a number") << QByteArray("[LumenoD]\nStatusbar=yes\n") << false;
    QTest::newRow("other section") << QByteArray("[Other]\nStatusbar=1\n") << false;
  }
  void settingsFileIsReadLikeAnIniFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    // Written before the form is built, because the form takes the setting over while it starts.
    WriteBytes(dir.filePath("LumenoD.ini"), content);
    auto form = ShownForm(dir);
    QCOMPARE(!form->StatusPanel->isHidden(), shown);
    QCOMPARE(form->Statusbar1->isChecked(), shown);
  }

  // The settings are the user's, in $XDG_CONFIG_HOME/lumeno, also when the
  // program's folder is writable; a LumenoD.ini beside the program (a
  // portable copy) is the one exception.
  void settingsLiveInTheConfigFolderUnlessAPortableFileExists() {
    QTemporaryDir dir;
    const QString program = dir.filePath("bin");
    QVERIFY(QDir().mkpath(program));
    const QString config = dir.filePath("config");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QString user = config + "/lumeno/LumenoD.ini";
    QCOMPARE(DefaultSettingsPath(program), user);
    // A program folder that does not exist is no error and leads to the user's file as well.
    QCOMPARE(DefaultSettingsPath(dir.filePath("no/such/folder")), user);
    // A folder of that name is no settings file.
    QVERIFY(QDir(program).mkdir("LumenoD.ini"));
    QCOMPARE(DefaultSettingsPath(program), user);
    // Frees the name, so that a real file can take the place of the folder and switch the answer
    // to the portable path.
    QVERIFY(QDir(program).rmdir("LumenoD.ini"));
    WriteBytes(program + "/LumenoD.ini", "[LumenoD]\nStatusbar=1\n");
    QCOMPARE(DefaultSettingsPath(program), program + "/LumenoD.ini");

    // The window itself: with no path given it reads and writes the user's
    // file, creating its folder, and leaves the program's folder alone.
    const QString besideTests = QDir(QCoreApplication::applicationDirPath()).filePath("LumenoD.ini");
    // A window built without a path looks beside the running program, which is the test here. A
    // file lying there would be taken for a portable copy and spoil the checks below.
    QVERIFY2(!QFileInfo::exists(besideTests), "a stray LumenoD.ini beside the test program");
    {
      // Built directly and not through ShownForm, which would hand it a settings folder.
      TForm1 form;
      QCOMPARE(form.Settings.Path, user);
      form.Statusbar1->trigger();
    }
    QCOMPARE(QSettings(user, QSettings::IniFormat).value("LumenoD/Statusbar").toString(), QString("1"));
    QVERIFY(!QFileInfo::exists(besideTests));
    {
      TForm1 form;
      // The form was never shown, so isVisible() would be false in any case; isHidden() still
      // tells whether the stored setting switched the bar on.
      QVERIFY(!form.StatusPanel->isHidden());
    }
    qunsetenv("XDG_CONFIG_HOME");
  }

  void openDialogFilterListsTheRegisteredExtensions() {
    const QString filter = OpenDialogFilter();
    QVERIFY(filter.startsWith("All files (*);;All supported images (*.2BP *.411 *.4MI "));
    QVERIFY(filter.contains("*.XWD *.YUV *.BED *.VID "));
    QVERIFY(filter.endsWith(" *.BMP)"));
    // "(*)" has no dot and is not counted, so the number is that of the image patterns: one more
    // than the registered extensions.
    QCOMPARE(filter.count("*."), int(RegisteredExtensions().size()) + 1);
  }
};

// The class stands in a .cpp file, so the output of moc has to be included after it; without that
// the meta-object through which Qt Test finds the slots would be missing at link time.
LUMENO_GUI_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
