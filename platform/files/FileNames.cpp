#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QUrl>

QString ShownFileName(const std::string& fileName) {
  return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(fileName)));
}

std::string FileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

std::string FileNameBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string ArgumentBytes(int argc, char** argv, const QString& decoded) {
  for (int i = 1; i < argc; ++i)
    if (QFile::decodeName(argv[i]) == decoded) return argv[i];
  return FileNameBytes(decoded);
}
