// The keyboard shortcuts overlay: a white panel over the view listing what
// the keys do, closed by its "OK" button.
#include <QLabel>

#include <iterator>
#include <vector>

#include "app/MainWindow.h"
#include "app/Widgets.h"

namespace lumeno {

namespace {

// Both pointers refer to string literals, so entries can be copied into the joined list without
// owning any text.
struct TShortcutText {
  const char* Key;
  const char* Description;
};

// The first nine stand in the left column, the rest in the right one.
constexpr TShortcutText Shortcuts[] = {
    {"Ctrl + O", "Open file"},
    {"Ctrl + S", "Save file as"},
    {"Ctrl + B", "Browse files"},
    {"Ctrl + P", "Print file"},
    {"Ctrl + C", "Copy to Clipboard"},
    {"Ctrl + V", "Paste from Clipboard"},
    {"+", "Zoom in"},
    {"-", "Zoom out"},
    {"Del", "Delete opened file"},
    {"BkSpace", "Previous file"},
    {"Space", "Next file"},
    {"Left, PgUp", "Previous file"},
    {"Right, PgDn", "Next file"},
    {"Home", "First file"},
    {"End", "Last file"},
    {"F11", "Enter/leave fullscreen"},
    {"Escape", "Leave fullscreen"},
    {"Wheel", "Zoom in/out"},
};
// Also the number of rows above the added block, so the right column must not hold more than this.
// With 18 entries it holds nine as well.
constexpr int LeftColumnRows = 9;

// Added below the two columns, in two columns of their own.
constexpr TShortcutText AddedShortcuts[] = {
    {"F", "Fit to window"},
    {"1, Num /", "Actual size"},
    {"Num + -", "Zoom in/out"},
    {"Ctrl+Wheel", "Zoom at the pointer"},
    {"R", "Rotate right"},
    {"Shift + R", "Rotate left"},
    {"H", "Flip horizontally"},
    {"V", "Flip vertically"},
    {"F5", "Slideshow"},
    {"Drag", "Move the picture"},
    {"N", "Try another format"},
};
// Rounded up, so an odd count puts the extra entry on the left: 11 entries give 6 rows, filled
// with 6 and 5.
constexpr int AddedRows = (std::size(AddedShortcuts) + 1) / 2;

}  // namespace

// KeysPanel must exist already, and this runs once per panel, since it enlarges the panel it
// finds. The labels and the button are children of the panel, which deletes them.
void TForm1::CreateKeysPanel() {
  const int margin = 30;
  auto* title = new QLabel("Keyboard shortcuts", KeysPanel);
  title->setObjectName("KeysTitle");
  title->setFont(WindowFont(20, true));
  title->setStyleSheet("color: #202020;");
  title->adjustSize();
  title->move(margin, 24);

  const int top = 76, rowHeight = 25;
  const int columnX[2] = {margin, 296};
  // The right column's keys are longer ("Right, PgDn").
  const int keyWidths[2] = {84, 94};
  // The panel grows by the added rows.
  KeysPanel->resize(KeysPanel->width(), KeysPanel->height() + AddedRows * rowHeight + 12);
  int index = 0;
  const int ownCount = int(std::size(Shortcuts));
  std::vector<TShortcutText> all(std::begin(Shortcuts), std::end(Shortcuts));
  all.insert(all.end(), std::begin(AddedShortcuts), std::end(AddedShortcuts));
  for (const TShortcutText& shortcut : all) {
    int column = index < LeftColumnRows ? 0 : 1;
    int row = column == 0 ? index : index - LeftColumnRows;
    int y = top + row * rowHeight;
    // Replaces the place computed above. Index 18 is added entry 0, at the left with y = 76 + 9 *
    // 25 + 12 = 313; index 24 is added entry 6 and starts the right column at the same height.
    if (index >= ownCount) {
      const int added = index - ownCount;
      column = added < AddedRows ? 0 : 1;
      row = column == 0 ? added : added - AddedRows;
      y = top + (LeftColumnRows + row) * rowHeight + 12;
    }

    auto* key = new QLabel(shortcut.Key, KeysPanel);
    // Names count from 1 and run on through both tables, so a new entry in the first one renames
    // all that follow it.
    key->setObjectName(QString("KeysKey%1").arg(index + 1));
    key->setFont(WindowFont(13, true));
    key->setAlignment(Qt::AlignCenter);
    key->setStyleSheet(
        "color: #303030; background: #f1f1f1; border: 1px solid #d4d4d4; border-radius: 4px;");
    const int keyWidth = keyWidths[column];
    key->setGeometry(columnX[column], y, keyWidth, rowHeight - 5);

    auto* text = new QLabel(shortcut.Description, KeysPanel);
    text->setObjectName(QString("KeysText%1").arg(index + 1));
    text->setFont(WindowFont(14));
    text->setStyleSheet("color: #404040;");
    const int textX = columnX[column] + keyWidth + 14;
    // The text ends 10 pixels before the right column or 20 before the panel's edge: on the left
    // it runs from 128 to 286.
    const int textRight = column == 0 ? columnX[1] - 10 : KeysPanel->width() - 20;
    text->setGeometry(textX, y, textRight - textX, rowHeight - 5);
    ++index;
  }

  Panel9 = new TFlatButton("OK", KeysPanel);
  Panel9->setObjectName("Panel9");
  Panel9->setFont(WindowFont(14, true));
  Panel9->resize(110, 36);
  Panel9->move(KeysPanel->width() - margin - Panel9->width(),
               KeysPanel->height() - 26 - Panel9->height());
  connect(Panel9, &TFlatButton::clicked, this, &TForm1::Panel9Click);
}

void TForm1::Panel9Click() {
  KeysPanel->hide();
  Resizer();
}

}  // namespace lumeno
