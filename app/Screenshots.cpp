// Pictures that come from outside a file: a screenshot of the desktop, a
// screenshot of a web page made by the screenshot service, and the
// thumbnail of a video that the maker's site looks up (TOnlineTools fetches
// them). Each one becomes the shown picture with Save enabled, as a pasted
// picture does: the current file and the status bar keep naming the file
// last opened.
#include <QPointer>

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/OnlineTools.h"
#include "app/WebServices.h"
#include "app/Widgets.h"
#include "core/DisplayConversion.h"

namespace lumeno {

std::function<QImage()> TForm1::ScreenGrab;

void TForm1::DesktopScreenshot1Click() {
  if (GrabScreenshot()) Image4->setEnabled(true);
}

bool TForm1::GrabScreenshot() {
  const QPointer<TForm1> self(this);
  TDisplayBitmap shot = Online.GrabScreen(ScreenGrab);
  if (!self || shot.Empty()) return false;
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(std::move(shot));
  ShowsCurrentFile = false;
  return true;
}

void TForm1::ShowWebPicture(const TQBitmap& buffer) {
  // A picture still decoding would replace this one when it ends.
  DropPendingPicture();
  ImgView321->AssignBitmap(BufferToBitmap(buffer));
  ShowsCurrentFile = false;
  Image4->setEnabled(true);
}

void TForm1::WebsiteScreenshot1Click() {
  if (WebRequestWaiting()) return;
  const QString address = AskAddress(this, "Enter URL to a webpage");
  if (!address.isEmpty()) WebsiteScreenshot(address);
}

void TForm1::WebsiteScreenshot(const QString& address) {
  // Null also when the window went away meanwhile: nothing of it is touched.
  if (const auto picture = Online.WebsiteScreenshot(address)) ShowWebPicture(*picture);
}

void TForm1::YoutubeScreenshot1Click() {
  if (WebRequestWaiting()) return;
  const QString address = AskAddress(this, "Enter URL to a Youtube video");
  if (!address.isEmpty()) YoutubeScreenshot(address);
}

void TForm1::YoutubeScreenshot(const QString& address) {
  if (const auto picture = Online.YoutubeScreenshot(address)) ShowWebPicture(*picture);
}

}  // namespace lumeno
