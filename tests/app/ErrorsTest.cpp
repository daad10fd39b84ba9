// An error raised while a command runs ends that command, its text is shown,
// and the window keeps running.
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <stdexcept>

#include "app/ImageView.h"
#include "core/ByteStream.h"
#include "ViewerTestSupport.h"

using namespace lumeno;
using namespace lumeno::test;

namespace {

// A control whose key handler fails the way a reader's conversion does.
class TFailingControl : public QWidget {
 public:
  int Presses = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override {
    ++Presses;
    throw StreamError("Stream read error");
  }
};

}  // namespace

class ErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  void errorEndsTheCommandAndIsReported() {
    QStringList reported;
    TApplication::ReportError = [&](const QString& text) { reported << text; };
    QTemporaryDir dir;
    auto form = ShownForm(dir);
    TFailingControl control;
    QTest::keyClick(&control, Qt::Key_A);
    QTest::keyClick(&control, Qt::Key_B);
    QCOMPARE(control.Presses, 2);
    QCOMPARE(reported, QStringList({"Stream read error", "Stream read error"}));
    // The window still answers.
    QTest::keyClick(form->ImgView321, Qt::Key_Plus);
    QVERIFY(Settle(*form));
    QCOMPARE(form->ZoomIndex, 10);
    TApplication::ReportError = &TApplication::ShowErrorBox;
  }

  void errorTextAppearsInAMessageBox() {
    TFailingControl control;
    QString shown;
    // Read and close the box from inside its own event loop.
    QTimer::singleShot(50, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      for (const QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) shown += label->text();
      box->close();
    });
    QTest::keyClick(&control, Qt::Key_A);
    QCOMPARE(shown, QString("Stream read error"));
  }
};

LUMENO_GUI_TEST_MAIN(ErrorsTest)
#include "ErrorsTest.moc"
