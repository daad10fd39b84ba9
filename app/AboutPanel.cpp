// The About panel: the program's name and version, its terms of use, a link
// to the maker's web site and the update check.
#include "app/AboutPanel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>

#include "app/MainWindow.h"
#include "app/OnlineTools.h"
#include "app/Widgets.h"

namespace lumeno {

// Builds the About panel's widgets once, then refreshes only the link each time the panel is
// shown. CreateAboutPanel has to run before the other handlers, because they use the labels and
// buttons it stores in the form. The version text made here goes into Label3, and Panel8Click
// reads it back from there for the update check. Both an accepted update and a click on the link
// end in Website1Click.
QString VersionCaption() { return QStringLiteral("version " LUMENO_VERSION); }

namespace {

const char* TermsOfUse =
    "Lumeno Desktop is freeware. You may use it at home and at work and give "
    "copies of it to others free of charge, as long as the copies are whole and "
    "unchanged and nothing is asked for them.\n"
    "\n"
    "The program is provided as it is, without warranty of any kind, express or "
    "implied, including any warranty that it suits a particular purpose. Its "
    "makers are not liable for any damage or loss of data that comes from using "
    "it or from being unable to use it. Keep copies of the pictures that matter "
    "to you before you convert or delete them.\n"
    "\n"
    "The website screenshot, the video thumbnail and the update check send the "
    "address you enter, or the program's version, to the maker's web services.\n"
    "\n"
    "An online edition of the viewer is on the maker's web site.";

const QColor LinkColor = Qt::black;
const QColor LinkHoverColor = Qt::red;

// Changes one role in a copy of the label's palette and sets it back, so the other colours stay. A
// style sheet colour would override the palette, which is why Label6 gets none, unlike the title
// and Label3.
void SetTextColor(QLabel* label, QColor color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

// ---------------------------------------------------------------- TLinkLabel

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit mouseEntered();
}

void TLinkLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit mouseLeft();
}

// Accepting the press makes this label the mouse grabber, so the matching release arrives here. An
// ignored press would pass to the parent and no click would follow.
void TLinkLabel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The grab delivers the release even when the pointer has left the label, so the position is
  // tested: pressing on the link and letting go elsewhere cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

TUpdateOutcome UpdateOutcome(const TWebAnswer& answer) {
  if (!answer.Ok()) return TUpdateOutcome::NoAnswer;
  const QByteArray text = answer.Body.trimmed();
  if (text.isEmpty()) return TUpdateOutcome::NoAnswer;
  // The comparison is exact, case included: "UpToDate\r\n" was trimmed to a match above, while
  // "uptodate" counts as a new version.
  return text == "UpToDate" ? TUpdateOutcome::UpToDate : TUpdateOutcome::NewVersion;
}

// ---------------------------------------------------------------- the panel

void TForm1::CreateAboutPanel() {
  const int margin = 30;
  auto* title = new QLabel("Lumeno Desktop", AboutPanel);
  title->setObjectName("AboutTitle");
  title->setFont(WindowFont(20, true));
  title->setStyleSheet("color: #202020;");
  // No layout sizes these labels, so each is fitted to its text after its font is set; the next
  // widget's position is computed from that height.
  title->adjustSize();
  title->move(margin, 24);

  Label3 = new QLabel(VersionCaption(), AboutPanel);
  Label3->setObjectName("Label3");
  Label3->setFont(WindowFont(14));
  Label3->setStyleSheet("color: #606060;");
  Label3->adjustSize();
  Label3->move(margin, title->y() + title->height() + 4);

  Memo1 = new QPlainTextEdit(AboutPanel);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFont(WindowFont(13));
  Memo1->setStyleSheet(
      "QPlainTextEdit { border: 1px solid #d4d4d4; background: white; color: #303030; }");
  Memo1->setPlainText(TermsOfUse);
  const int memoTop = Label3->y() + Label3->height() + 14;
  // The bottom edge is fixed at y = 288: a memoTop of 100 gives a height of 188. The panel's width
  // is read once here, so it must be set beforehand.
  Memo1->setGeometry(margin, memoTop, AboutPanel->width() - 2 * margin, 288 - memoTop);

  Panel6 = new TFlatButton("OK", AboutPanel);
  Panel6->setObjectName("Panel6");
  Panel6->setFont(WindowFont(14, true));
  Panel6->resize(110, 36);
  Panel6->move(AboutPanel->width() - margin - Panel6->width(),
               AboutPanel->height() - 26 - Panel6->height());
  Panel8 = new TFlatButton("UPDATE?", AboutPanel);
  Panel8->setObjectName("Panel8");
  Panel8->setFont(WindowFont(14, true));
  Panel8->resize(110, 36);
  // Placed leftwards from Panel6: in a panel 500 wide, Panel6 starts at 500 - 30 - 110 = 360 and
  // Panel8 at 360 - 12 - 110 = 238.
  Panel8->move(Panel6->x() - 12 - Panel8->width(), Panel6->y());

  // The link names the site the settings hold when the panel is shown.
  Label6 = new TLinkLabel(QString(), AboutPanel);
  Label6->setObjectName("Label6");
  Label6->setFont(WindowFont(14));
  SetTextColor(Label6, LinkColor);
  Label6->move(margin, Panel6->y());

  connect(Panel6, &TFlatButton::clicked, this, &TForm1::Panel6Click);
  connect(Panel8, &TFlatButton::clicked, this, &TForm1::Panel8Click);
  connect(Label6, &TLinkLabel::clicked, this, &TForm1::Label6Click);
  connect(Label6, &TLinkLabel::mouseEntered, this, &TForm1::Label6MouseEnter);
  connect(Label6, &TLinkLabel::mouseLeft, this, &TForm1::Label6MouseLeave);
}

void TForm1::About1Click() {
  const QUrl site(Settings.Web.SiteAddress);
  // An address without a scheme parses with an empty host, so its whole text is shown instead.
  Label6->setText(site.host().isEmpty() ? site.toDisplayString() : site.host());
  // Only the text reacts to the mouse, not the free space beside it.
  Label6->resize(std::min(Label6->sizeHint().width(), Panel8->x() - 12 - Label6->x()),
                 Panel6->height());
  Resizer();
  RegisterPanel->hide();
  KeysPanel->hide();
  AboutPanel->show();
  AboutPanel->raise();
}

void TForm1::Panel6Click() {
  AboutPanel->hide();
  Resizer();
}

void TForm1::Panel8Click() {
  // Becomes null if the form is destroyed during UpdateWanted; it is tested after that call, so
  // Website1Click never runs on a deleted form.
  const QPointer<TForm1> self(this);
  if (Online.UpdateWanted(Label3->text().remove("version ")) && self) Website1Click();
}

void TForm1::Label6Click() { Website1Click(); }

void TForm1::Label6MouseEnter() { SetTextColor(Label6, LinkHoverColor); }

void TForm1::Label6MouseLeave() { SetTextColor(Label6, LinkColor); }

}  // namespace lumeno
