// The installed .desktop file offers dipdesk only for pictures that it can open.
#include <QFile>
#include <QImageReader>
#include <QTextStream>
#include <gtest/gtest.h>

TEST(DesktopEntry, EveryMimeTypeIsOneQtsReaderDecodes) {
  QFile entry(QStringLiteral(DIPDESK_DESKTOP_FILE));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text)) << DIPDESK_DESKTOP_FILE;
  QStringList types;
  QTextStream lines(&entry);
  while (!lines.atEnd()) {
    const QString line = lines.readLine();
    if (line.startsWith(QStringLiteral("MimeType=")))
      types = line.mid(9).split(u';', Qt::SkipEmptyParts);
  }
  ASSERT_FALSE(types.isEmpty());
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QString& type : types)
    EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString();
}
