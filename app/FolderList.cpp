// The folder of the shown picture. For now the window only remembers which
// folder it was asked to list and which name to select in it; the list of
// entries and stepping through it come with folder navigation. Until then
// CurrentIndex stays -1, so the stepping keys are not active.
#include "app/MainWindow.h"

namespace lumeno {

void TForm1::ListFiles(const QString& folder, const QString& name) {
  ListedFolder = folder;
  ListedName = name;
  ++ListCalls;
}

void TForm1::NextImage() {}
void TForm1::PrevImage() {}
void TForm1::FirstImage() {}
void TForm1::LastImage() {}

}  // namespace lumeno
