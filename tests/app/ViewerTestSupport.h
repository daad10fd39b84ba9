// Helpers of the viewer's GUI tests: pictures written on the fly, a window
// whose settings file lives in a private folder, and a main() that falls
// back to the offscreen platform when no X display is set.
#pragma once

#include <QColor>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "app/Application.h"
#include "app/ImageView.h"
#include "app/MainWindow.h"

namespace lumeno::test {

// A PNG of width x height: a colour ramp, so scaled drawings can be checked.
inline QString WritePng(const QString& path, int width, int height, QRgb fill = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, fill ? fill : qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128));
  if (!image.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
  return path;
}

inline QString WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

// A window with its settings file in folder, shown and exposed.
inline std::unique_ptr<TForm1> ShownForm(const QTemporaryDir& folder,
                                         const QStringList& arguments = {}) {
  auto form = std::make_unique<TForm1>(arguments, folder.filePath("LumenoD.ini"));
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) qWarning("window not exposed");
  return form;
}

// Waits until the pictures asked for are shown (or refused) and the
// thumbnails are made: the window decodes on worker threads.
inline bool Settle(const TForm1& form, int ms = 20000) {
  return QTest::qWaitFor([&] { return !form.PicturePending() && !form.ThumbsPending(); }, ms);
}

// A buffer of width x height filled with one colour.
inline TQBitmap Buffer(int width, int height, uint32_t pixel = 0xFF336699) {
  TQBitmap buffer(width, height);
  buffer.Fill(pixel);
  return buffer;
}

// A picture whose pixel (x, y) has red x and green y (both below 256).
inline TQBitmap Coordinates(int width, int height) {
  TQBitmap buffer(width, height);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) buffer.SetPixel(x, y, PackARGB(x, y, 0, 255));
  return buffer;
}

// A key pressed and released on the view.
inline void Key(TForm1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(form.ImgView321, Qt::Key(key), modifiers);
}

// Files dragged onto the window and dropped.
inline void Drop(TForm1& form, const QStringList& files) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  data->setUrls(urls);
  const QPointF at(form.width() / 2, form.height() / 2);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  delete data;
}

}  // namespace lumeno::test

// Like QTEST_MAIN, with the program's own application object.
#define LUMENO_GUI_TEST_MAIN(TestClass)                                         \
  int main(int argc, char** argv) {                                             \
    if (qEnvironmentVariableIsEmpty("DISPLAY") &&                               \
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                         \
      qputenv("QT_QPA_PLATFORM", "offscreen");                                  \
    /* A thumbnail cache of the test's own, not the user's. */                  \
    QTemporaryDir cacheHome;                                                    \
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());                  \
    lumeno::TApplication app(argc, argv);                                       \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                    \
    TestClass test;                                                             \
    QTEST_SET_MAIN_SOURCE_PATH                                                  \
    return QTest::qExec(&test, argc, argv);                                     \
  }
