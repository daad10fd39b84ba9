// The folder browser's state without a window: the listing, the current
// entry, the grid cells and the thumbnail runs on worker threads.
#include "ViewerTestSupport.h"
#include "app/FolderBrowser.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

QStringList Names(const TFolderBrowser& browser) {
  QStringList names;
  for (const TFileEntry& entry : browser.FileList) names << QFileInfo(entry.Path).fileName();
  return names;
}

}  // namespace

class FolderBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  void listsParentFoldersThenFilesInNaturalOrder() {
    QTemporaryDir dir;
    for (const char* sub : {"sub10", "Sub2", "sub1"}) QVERIFY(QDir(dir.path()).mkdir(sub));
    for (const char* file : {"img10.png", "img2.png", ".hidden", "B.txt", "a.txt", "img02.png"})
      WriteBytes(dir.filePath(file), "x");
    TFolderBrowser browser;
    browser.List(dir.path(), "img2.png");
    QCOMPARE(Names(browser), (QStringList{"..", "sub1", "Sub2", "sub10", ".hidden", "a.txt",
                                          "B.txt", "img02.png", "img2.png", "img10.png"}));
    QCOMPARE(browser.FileList[0].Path, dir.path() + "/..");
    for (int i = 0; i < 4; ++i) QCOMPARE(int(browser.FileList[size_t(i)].Thumb.State), int(TThumb::Folder));
    for (int i = 4; i < 10; ++i) QCOMPARE(int(browser.FileList[size_t(i)].Thumb.State), int(TThumb::NoThumb));
    QCOMPARE(browser.CurrentIndex, 8);
    QCOMPARE(browser.ListedFolder, dir.path());
    QCOMPARE(browser.ListedName, QString("img2.png"));
    QCOMPARE(browser.FolderText(), dir.path() + "/");

    // The name is compared exactly: another case selects the parent.
    const int generation = browser.Generation();
    browser.List(dir.path(), "IMG2.PNG");
    QCOMPARE(browser.CurrentIndex, 0);
    QCOMPARE(browser.ListCalls, 2);
    QVERIFY(browser.Generation() != generation);

    // The root folder's entries get one separator.
    browser.List("/", QString());
    QCOMPARE(browser.FileList[0].Path, QString("/.."));
    QCOMPARE(browser.FolderText(), QString("/"));
  }

  void currentEntryAndCells() {
    TFolderBrowser browser;
    QCOMPARE(browser.FolderText(), QString());
    QCOMPARE(browser.CurrentOrFirst(), 0);
    browser.FileList.resize(3);
    browser.CurrentIndex = 2;
    QCOMPARE(browser.CurrentOrFirst(), 2);
    browser.CurrentIndex = 3;
    QCOMPARE(browser.CurrentOrFirst(), 0);
    QVERIFY(browser.Has(0) && !browser.Has(3) && !browser.Has(-1));
    int col = -1, row = -1;
    TFolderBrowser::CellOf(15, 7, col, row);
    QCOMPARE(QPoint(col, row), QPoint(1, 2));
    TFolderBrowser::CellOf(4, 0, col, row);  // no columns yet: one column
    QCOMPARE(QPoint(col, row), QPoint(0, 4));
  }

  // A run makes the thumbnail of every file that decodes; the others stay
  // without one, and the run ends once every file has been tried.
  void aRunMakesTheThumbnailsThatDecode() {
    QTemporaryDir dir;
    WritePng(dir.filePath("a.png"), 200, 160);
    WriteBytes(dir.filePath("b.txt"), "not a picture");
    WritePng(dir.filePath("c.png"), 50, 40);
    TFolderBrowser browser;
    QList<int> made;
    int done = 0;
    browser.OnThumbMade = [&](int index) { made << index; };
    browser.OnThumbsDone = [&] { ++done; };
    browser.List(dir.path(), QString());
    browser.MakeThumbs(TViewChoices{});
    QVERIFY(browser.ThumbsPending());
    QTRY_COMPARE(done, 1);
    QVERIFY(!browser.ThumbsPending());
    std::sort(made.begin(), made.end());
    QCOMPARE(made, (QList<int>{1, 3}));
    QCOMPARE(int(browser.FileList[1].Thumb.State), int(TThumb::HasThumb));
    QCOMPARE(browser.FileList[1].Thumb.Thumbnail.Width, ThumbWidth);
    QCOMPARE(browser.FileList[1].Thumb.Thumbnail.Height, ThumbHeight);
    QCOMPARE(int(browser.FileList[2].Thumb.State), int(TThumb::NoThumb));

    // A second run makes only what is missing; forgetting makes all anew.
    made.clear();
    browser.MakeThumbs(TViewChoices{});
    QTRY_COMPARE(done, 2);
    QVERIFY(made.isEmpty());
    browser.ForgetThumbs();
    QCOMPARE(int(browser.FileList[1].Thumb.State), int(TThumb::NoThumb));
    QVERIFY(browser.FileList[1].Thumb.Thumbnail.Empty());
    browser.MakeThumbs(TViewChoices{});
    QTRY_COMPARE(done, 3);
    QCOMPARE(made.size(), 2);

    // An empty run is done at once.
    browser.FileList.resize(1);
    browser.MakeThumbs(TViewChoices{});
    QCOMPARE(done, 4);
  }

  // Thumbnails of a run that was stopped, or whose list was replaced, are
  // never put in.
  void aStoppedRunPutsNothingIn() {
    QTemporaryDir dir;
    for (int i = 0; i < 8; ++i) WritePng(dir.filePath(QString("p%1.png").arg(i)), 300, 300);
    TFolderBrowser browser;
    int made = 0, done = 0;
    browser.OnThumbMade = [&](int) { ++made; };
    browser.OnThumbsDone = [&] { ++done; };
    browser.List(dir.path(), QString());
    browser.MakeThumbs(TViewChoices{});
    browser.StopThumbs();
    QVERIFY(!browser.ThumbsPending());
    browser.MakeThumbs(TViewChoices{});
    browser.List(dir.path(), "p3.png");  // a new list: the run ends
    QTest::qWait(300);
    QCOMPARE(made, 0);
    QCOMPARE(done, 0);
    for (const TFileEntry& entry : browser.FileList) QVERIFY(entry.Thumb.State != TThumb::HasThumb);
  }
};

LUMENO_GUI_TEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"
