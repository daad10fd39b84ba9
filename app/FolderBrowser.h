// The folder browser's state, apart from the widgets that show it: the
// entries of the listed folder (the parent, the subfolders, the files), the
// current entry, and the thumbnails made for them on worker threads. The
// window steps through the list (FolderList.cpp) and draws it in its grid
// (ThumbBrowser.cpp).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/ViewChoices.h"
#include "core/DisplayBitmap.h"

class QObject;
class QThreadPool;

namespace lumeno {

// One entry of the listed folder: what it is and, once made, its thumbnail.
struct TThumb {
  enum : uint8_t {
    Created = 1,
    Folder = 4,     // the parent or a subfolder
    NoThumb = 5,    // a file without thumbnail (not made yet, or unreadable)
    HasThumb = 6,   // a file whose thumbnail is made
  };
  TDisplayBitmap Thumbnail;  // 100 x 80 while State is HasThumb, else empty
  uint8_t State = Created;
};

struct TFileEntry {
  QString Path;  // full path; the parent entry ends in "/.."
  TThumb Thumb;
};

// The thumbnails' size and the grid's cell size.
inline constexpr int ThumbWidth = 100;
inline constexpr int ThumbHeight = 80;

// Natural order, as file managers list a folder: runs of digits compare by
// their value (img2 before img10), the rest by its case-folded text; names
// equal so far go by their exact text, so the order is the same every run.
bool NaturalLess(const QString& a, const QString& b);

// How the files of the list are ordered: by name (natural order), by the
// time they were last changed, or by size; the parent and the subfolders
// stay ahead of them, by name.
enum class TSortKey : int { Name = 0, Date = 1, Size = 2 };
struct TFolderSort {
  TSortKey Key = TSortKey::Name;
  bool Descending = false;
  bool operator==(const TFolderSort&) const = default;
};

class TFolderBrowser {
 public:
  TFolderBrowser();
  // Thumbnails not started are dropped; those under way are waited for.
  ~TFolderBrowser();
  TFolderBrowser(const TFolderBrowser&) = delete;
  TFolderBrowser& operator=(const TFolderBrowser&) = delete;

  // The folder last listed and the name selected in it.
  QString ListedFolder;
  QString ListedName;
  int ListCalls = 0;
  // The entries of the listed folder: the parent first, then its subfolders,
  // then its files, each group in natural order.
  std::vector<TFileEntry> FileList;
  int CurrentIndex = -1;  // the current entry; stepping starts from it
  int LastCell = -1;      // the grid cell last selected

  // Replaces the list with the entries of folder, hidden and system ones
  // included; CurrentIndex is the file called name (exactly), else 0. The
  // thumbnails of the old list are not made any more.
  void List(const QString& folder, const QString& name);
  // Replaces the list with the given files only (files dropped together),
  // behind the parent entry of the first one's folder; CurrentIndex is the
  // first one given.
  void ListOnly(const QStringList& files);
  // True while the list holds chosen files rather than a whole folder.
  bool ChosenFilesOnly = false;

  // The files' order, for the lists made from now on; Sort orders the
  // present list again, keeping the current entry and the thumbnails.
  TFolderSort Order;
  void Sort();
  // The files of the list, and the current entry's place among them from 1
  // (0 when the current entry is no file).
  int FileCount() const;
  int FilePosition() const;
  // Bumped by every listing: a search begun on an older list stops.
  int Generation() const { return FListGeneration; }
  bool Has(int index) const { return index >= 0 && index < int(FileList.size()); }
  // CurrentIndex when it names an entry, else 0.
  int CurrentOrFirst() const { return Has(CurrentIndex) ? CurrentIndex : 0; }
  // The listed folder with its trailing separator, from the parent entry;
  // empty while nothing is listed.
  QString FolderText() const;
  // The entry's grid cell (column, row) in a grid of cols columns.
  static void CellOf(int index, int cols, int& col, int& row);

  // ---- thumbnails
  // Called on the thread that made the browser: an entry's thumbnail is
  // in, and the run has no thumbnail left to make.
  std::function<void(int index)> OnThumbMade;
  std::function<void()> OnThumbsDone;
  // A new run: every entry without thumbnail is queued, in folder order;
  // OnThumbsDone comes at once when there is none.
  void MakeThumbs(const TViewChoices& choices);
  // Queues the thumbnail of one entry in the present run.
  void MakeThumb(int index, const TViewChoices& choices);
  // Ends the present run: what was not started is not made, what is under
  // way ends unseen.
  void StopThumbs();
  // Forgets the thumbnails made, so that the next run makes them anew.
  void ForgetThumbs();
  bool ThumbsPending() const { return FThumbsLeft > 0; }

 private:
  void ThumbMade(int run, int index, const QString& path, bool ok, TDisplayBitmap&& thumbnail);

  int FListGeneration = 0;
  int FThumbRun = 0;
  int FThumbsLeft = 0;  // thumbnails of the present run still decoding
  // The thumbnails have a pool of their own, so that a slow one never holds
  // up the picture asked for; the results come back through FReceiver.
  std::unique_ptr<QThreadPool> FThumbPool;
  std::unique_ptr<QObject> FReceiver;
};

}  // namespace lumeno
