// File names are the file system's bytes, which need not be UTF-8 (a GBK name from an older
// system): the program keeps them as std::string bytes from where they come in (the command
// line, a drop, a dialog) to open() and rename(), and decodes them only to show them.
#pragma once

#include <string>

#include <QString>

class QUrl;

// A name as a text to show; bytes that are not UTF-8 show as U+FFFD.
QString ShownFileName(const std::string& fileName);

// The bytes of a name that Qt gives as a text (a file dialog's choice).
std::string FileNameBytes(const QString& name);

// The bytes of a local file's URL (a drop), percent-decoded as the URL carries them, not
// through UTF-8 text.
std::string FileNameBytes(const QUrl& url);

// The command-line argument Qt gave as `decoded`, as its bytes in argv; `decoded`'s own bytes
// when none matches.
std::string ArgumentBytes(int argc, char** argv, const QString& decoded);
