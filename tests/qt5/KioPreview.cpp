// Asks KDE's file-preview service for a thumbnail, as Dolphin and the file
// dialogs do: a KIO::PreviewJob with kio-extras' image thumbnailer only.
//   lumeno-kio-preview FILE SIZE OUT.png
// Exits 0 with the preview saved as OUT.png, 1 when the job made none.
#include <KFileItem>
#include <KIO/PreviewJob>

#include <QGuiApplication>
#include <QPixmap>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: lumeno-kio-preview FILE SIZE OUT.png\n");
    return 2;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
  const int size = QString::fromLatin1(argv[2]).toInt();
  const QString out = QString::fromLocal8Bit(argv[3]);
  // The type the desktop gives the file picks the thumbnailer: printed for
  // the caller.
  KFileItem item(url);
  std::printf("%s\n", qPrintable(item.mimetype()));
  std::fflush(stdout);
  const QStringList plugins{QStringLiteral("imagethumbnail")};
  auto* job = KIO::filePreview(KFileItemList{item}, QSize(size, size), &plugins);
  // Whatever limit the user's settings put on the size of files to preview.
  job->setIgnoreMaximumSize(true);
  int result = 1;
  QObject::connect(job, &KIO::PreviewJob::gotPreview, [&](const KFileItem&, const QPixmap& preview) {
    if (!preview.isNull() && preview.save(out, "PNG")) result = 0;
  });
  QObject::connect(job, &KIO::PreviewJob::failed, [&](const KFileItem& failed) {
    std::fprintf(stderr, "no preview of %s\n", qPrintable(failed.url().toString()));
  });
  QObject::connect(job, &KJob::result, &app, [&] { app.quit(); });
  app.exec();
  return result;
}
