// The About panel's pieces: the link label that names the maker's web site,
// and what an answer of the update check means.
#pragma once

#include <QLabel>
#include <QString>

#include "app/WebServices.h"

namespace lumeno {

// The version the About panel names, as its label shows it ("version 2.2"):
// the program's one version number, which lumeno --version and lumeno-cli
// --version print as well.
QString VersionCaption();

// A label that acts as a link: a hand cursor, and signals for the mouse
// entering, leaving and clicking it.
class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

enum class TUpdateOutcome { NoAnswer, UpToDate, NewVersion };

// What the update check's answer says. A failed request and an empty
// answer are no answer. The answer is compared without the white space
// around it: web servers end a text with a line end, and "UpToDate" followed
// by one still means up to date. Any other text announces a newer version.
TUpdateOutcome UpdateOutcome(const TWebAnswer& answer);

}  // namespace lumeno
