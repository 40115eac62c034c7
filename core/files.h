// Files on disk, the careful way, for every file the program reads or writes:
// only regular files are read (never waiting on a FIFO or reading a device
// without end), and writes are atomic, checked to the last byte, and never
// replace anything but a regular file. Messages are Russian, with no final stop.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvant {

// A file's bytes, or the reason it cannot be read.
struct FileBytes {
    QByteArray bytes;
    QString error;
};

// The name on disk of a path as Qt shows it. Qt takes names for UTF-8: other
// bytes show as U+FFFD, and such a name no longer leads to its file. A part of
// `path` with U+FFFD that is not there as written is looked up in its folder:
// the one entry shown with the same name. None when several entries are;
// `path` as written when none is (it is not there).
std::optional<QByteArray> nativeName(const QString &path);

// Reads a regular file (or a link to one) of at most `maxSize` bytes. Anything
// else (a folder, a FIFO, a device, a socket, a link to nothing or a loop of
// links) is refused before a byte is read, so the call never waits for a writer.
// A name not in UTF-8 is found as nativeName() finds it.
FileBytes readRegularFile(const QString &path, qint64 maxSize);

// Writes a file atomically: the bytes go to a temporary file beside `path`,
// which then replaces it; on any failure (no such folder, no rights, a full
// disk) the old file stays as it was and nothing else is left. Only a regular
// file (or a symbolic link to one, which stays a link) is replaced: a device,
// a FIFO or a socket at `path` is refused. Returns the reason or an empty string.
QString saveAtomically(const QString &path, const QByteArray &bytes);

// The folder every save or export of a design is first offered in: the design
// file's own folder, else (not saved yet, or its folder gone) the user's documents.
QString exportFolder(const QString &designFile);

// A name or text from a file as a message quotes it: in «», a very long one cut
// after 60 characters with "…", so that the message stays a message.
QString quotedFromFile(const QString &text);

// Another program's words as a window quotes them: CR, LF and CR LF end a
// line; each line is cut after `width` characters with "…", and of more than
// `lines` lines the first are kept and a last one says how many were left out.
QString quotedOutput(QStringView text, qsizetype lines, qsizetype width = 200);

// `text` with a zero-width space after every `run` characters that no blank
// breaks, so that a label wrapping at blanks only can wrap a long word too.
QString breakable(const QString &text, qsizetype run = 40);

// `text` as the text of an XML 1.0 element or attribute: markup characters
// escaped, and those XML 1.0 does not allow at all (control characters, lone
// halves of surrogate pairs, U+FFFE, U+FFFF) replaced by U+FFFD.
QString xmlText(QStringView text);

} // namespace korvant
