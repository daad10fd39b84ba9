// Save As: the save button (and Ctrl+S) asks for a file name and writes the
// shown picture in the format its extension names. Every format, the four
// common ones included, is a row of the save table; the picture is built in
// memory first and then replaces the target in one step, so a save that
// fails leaves an existing file whole.
#include "app/SaveAs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <new>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "write/SaveImage.h"
#include "write/SaveTable.h"

namespace lumeno {

namespace {

// The keys that lead the list of the program's own writers, in this order;
// the others follow by key.
constexpr std::string_view LeadingKeys[] = {"PNM", "PGM", "PBM", "HRZ"};

int LeadRank(std::string_view key) {
  const auto* it = std::find(std::begin(LeadingKeys), std::end(LeadingKeys), key);
  return int(it - std::begin(LeadingKeys));
}

// Keys in the order a person looks for them: the underscore before digits and
// letters ("B_W" before "BB4"), a key before its longer relatives ("PI" before
// "PI3").
bool KeyBefore(std::string_view a, std::string_view b) {
  auto rank = [](char c) { return c == '_' ? 0 : int(static_cast<unsigned char>(c)) + 1; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

QString FilterOf(const SaveRow& row) {
  const QString key = QString::fromLatin1(row.Key.data(), qsizetype(row.Key.size()));
  return QString::fromUtf8(row.Description.data(), qsizetype(row.Description.size())) + " (*." +
         key.toLower() + ")";
}

// "KOA - Koala Painter (*.koa)" gives "koa".
QString SuffixOfFilter(const QString& filter) {
  const qsizetype open = filter.lastIndexOf("(*.");
  if (open < 0 || !filter.endsWith(')')) return QString();
  return filter.mid(open + 3, filter.size() - open - 4);
}

}  // namespace

QStringList SaveDialogFilters() {
  std::vector<const SaveRow*> standard, own;
  for (const SaveRow& row : SaveTable()) {
    if (row.Description.empty() || !row.Writer) continue;
    (row.Standard ? standard : own).push_back(&row);
  }
  std::stable_sort(own.begin(), own.end(), [](const SaveRow* a, const SaveRow* b) {
    const int ra = LeadRank(a->Key), rb = LeadRank(b->Key);
    if (ra != rb) return ra < rb;
    return KeyBefore(a->Key, b->Key);
  });
  QStringList filters;
  for (const SaveRow* row : standard) filters << FilterOf(*row);
  for (const SaveRow* row : own) filters << FilterOf(*row);
  // Writers added after the list users know follow it, in the table's
  // order, marked as added.
  for (const SaveRow& row : SaveTable()) {
    if (row.Addition.empty() || !row.Writer) continue;
    const QString key = QString::fromLatin1(row.Key.data(), qsizetype(row.Key.size()));
    filters << QString::fromUtf8(row.Addition.data(), qsizetype(row.Addition.size())) + " [added] (*." +
                   key.toLower() + ")";
  }
  return filters;
}

std::string SaveKeyForName(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return std::string();
  const QString ext = name.mid(dot + 1).toUpper();
  if (ext == "JPEG" || ext == "JPE") return "JPG";
  return ext.toStdString();
}

int64_t CountColors(const TDisplayBitmap& picture) {
  // One bit per 24-bit colour: 2 MB, allocated for this count only.
  std::vector<uint64_t> seen(size_t(1) << 18, 0);
  for (const uint32_t pixel : picture.Bits) {
    const uint32_t rgb = pixel & 0xFFFFFF;
    seen[rgb >> 6] |= uint64_t(1) << (rgb & 63);
  }
  int64_t count = 0;
  for (const uint64_t word : seen) count += std::popcount(word);
  return count;
}

void TForm1::Image4Click() {
  emit Image4Clicked();
  // Ctrl+S reaches here also while the button is disabled: with no picture
  // shown there is nothing to save, and nothing is asked or written.
  if (!Image4->isEnabled()) return;
  HoldShownPicture();
  const QString fileName = RunSaveDialog();
  if (!fileName.isEmpty()) SaveAs(fileName);
}

QString TForm1::RunSaveDialog() {
  if (!SaveDialog1) {
    SaveDialog1 = new QFileDialog(this, "Save As");
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // Replacing a file is asked for (the dialog's default, kept on purpose).
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog1->setNameFilters(SaveDialogFilters());
    SaveDialog1->setDefaultSuffix("bmp");
    // A name typed without extension takes the one of the selected type.
    connect(SaveDialog1, &QFileDialog::filterSelected, SaveDialog1, [this](const QString& filter) {
      const QString suffix = SuffixOfFilter(filter);
      SaveDialog1->setDefaultSuffix(suffix.isEmpty() ? QString("bmp") : suffix);
    });
    SaveDialog1->setSizeGripEnabled(true);
    SaveDialog1->resize(860, 540);
  }
  if (!CurrentFile.isEmpty())
    SaveDialog1->setDirectory(QFileInfo(CurrentFile).absolutePath());
  else if (!Browser.ListedFolder.isEmpty())
    SaveDialog1->setDirectory(Browser.ListedFolder);
  const int answer = SaveDialog1->exec();
  // A name typed and confirmed with Enter can leave the name completer's
  // list on screen after the dialog has closed.
  for (QCompleter* completer : SaveDialog1->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (answer != QDialog::Accepted) return QString();
  const QStringList chosen = SaveDialog1->selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

// The fixed colours of the known formats, or fitted ones when the view
// choices ask, in the palette C64 pictures are shown in.
EncodeOptions TForm1::SaveOptions() const {
  EncodeOptions options;
  if (Settings.ViewChoices.FittedColors) options.Colors = ColorChoice::Fit;
  options.C64Palette = Settings.ViewChoices.Read.C64Palette;
  return options;
}

bool TForm1::SaveAs(const QString& fileName) {
  if (!Image4->isEnabled()) return false;
  const std::string key = SaveKeyForName(fileName);
  QString failure;
  try {
    if (key.empty())
      failure = "Cannot save \"" + QFileInfo(fileName).fileName() +
                "\": the file name has no extension to name the file type";
    else
      SaveByExtension(QFile::encodeName(fileName).toStdString(), key, ImgView321->Bitmap(), SaveOptions());
  } catch (const SaveError& error) {
    failure = QFile::decodeName(QByteArray(error.what()));
  } catch (const std::bad_alloc&) {
    failure = "Not enough memory to save \"" + QFileInfo(fileName).fileName() + "\"";
  }
  if (failure.isEmpty()) {
    // What was turned is on the disk now.
    if (PictureEdited) {
      PictureEdited = false;
      UpdateWindowTitle();
    }
    return true;
  }
  TApplication::ReportError(failure);
  return false;
}

}  // namespace lumeno
