#include "core/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvant {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kNotRegular = QStringLiteral("это не обычный файл, а устройство, канал или сокет");
const QString kLinkLoop = QStringLiteral("символические ссылки образуют петлю");

// Why a path cannot be opened, from the error open() or stat() gave.
QString openError(const QByteArray &native, int error)
{
    struct stat link {};
    if (error == ELOOP)
        return kLinkLoop;
    if (error == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return QStringLiteral("символическая ссылка ведёт к файлу, которого нет");
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("файл не найден");
    return QStringLiteral("файл не читается: %1").arg(systemError(error));
}

QString tooLarge(qint64 maxSize)
{
    return maxSize % (1 << 20) == 0 ? QStringLiteral("файл больше %1 МиБ").arg(maxSize >> 20)
                                    : QStringLiteral("файл больше %1 байт").arg(maxSize);
}

} // namespace

std::optional<QByteArray> nativeName(const QString &path)
{
    const QByteArray written = QFile::encodeName(path);
    struct stat info {};
    if (!path.contains(QChar::ReplacementCharacter) || ::lstat(written.constData(), &info) == 0)
        return written;
    // Part by part: a part not there as written is the one entry of its folder
    // that Qt shows with the same name.
    const QStringList parts = path.split(u'/');
    QByteArray native;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            native += '/';
        const QByteArray part = QFile::encodeName(parts[i]);
        if (!parts[i].contains(QChar::ReplacementCharacter) || ::lstat((native + part).constData(), &info) == 0) {
            native += part;
            continue;
        }
        DIR *folder = ::opendir(native.isEmpty() ? "." : native.constData());
        if (!folder)
            return written; // not there: the read says why
        QByteArray match;
        int matches = 0;
        while (const dirent *entry = ::readdir(folder))
            if (QFile::decodeName(entry->d_name) == parts[i] && ++matches == 1)
                match = entry->d_name;
        ::closedir(folder);
        if (matches == 0)
            return written;
        if (matches > 1)
            return std::nullopt;
        native += match;
    }
    return native;
}

FileBytes readRegularFile(const QString &path, qint64 maxSize)
{
    const auto refuse = [](const QString &error) { return FileBytes{{}, error}; };
    const std::optional<QByteArray> found = nativeName(path);
    if (!found)
        return refuse(QStringLiteral("имя файла не в кодировке UTF-8, и так же показывается имя другого файла "
                                     "этой папки: переименуйте файл"));
    const QByteArray native = *found;
    // Only a regular file is read: a FIFO would wait for a writer for ever, a
    // device may never end. Checked before opening and again on what was opened.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return refuse(openError(native, errno));
    if (S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("это папка, а не файл"));
    if (!S_ISREG(info.st_mode))
        return refuse(kNotRegular);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(openError(native, errno));
    QByteArray bytes;
    QString error;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = kNotRegular;
    } else if (info.st_size > maxSize) {
        error = tooLarge(maxSize);
    } else {
        // The size a file claims may change while it is read (and a file of /proc
        // claims none): the buffer starts at that size and grows as needed, up to
        // one byte past the limit, so that only what the file holds is taken.
        bytes.resize(std::min<qint64>(std::max<qint64>(info.st_size, 4096), maxSize) + 1);
        qsizetype got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > maxSize)
                    break;
                bytes.resize(std::min<qint64>(2 * qint64(bytes.size()), maxSize + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = QStringLiteral("файл не читается: %1").arg(systemError(errno));
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        if (error.isEmpty() && got > maxSize)
            error = tooLarge(maxSize);
    }
    ::close(fd);
    if (!error.isEmpty())
        return refuse(error);
    return {bytes, {}};
}

QString saveAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString folderName = u'«' + QDir::toNativeSeparators(QFileInfo(path).path()) + u'»'; // as the user named it
    if (!folder.exists())
        return QStringLiteral("папки %1 нет").arg(folderName);
    if (!folder.isDir())
        return QStringLiteral("%1 не папка").arg(folderName);
    // Only a regular file (or a link to one) is replaced: a device or a FIFO
    // put in its place would be destroyed, and writing into one is no save.
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    const bool existed = ::stat(native.constData(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode))
        return QStringLiteral("это папка, а не файл");
    if (existed && !S_ISREG(info.st_mode))
        return kNotRegular + QStringLiteral("; сохранить можно только в обычный файл");
    if (!existed && errno == ELOOP)
        return kLinkLoop;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("не удаётся создать файл в папке %1: %2").arg(folderName, file.errorString());
    // A short write and a failed flush of the buffer escape QSaveFile's commit()
    // (a full disk would leave a cut-off file): check what reached the disk.
    const bool complete = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError
                          && file.size() == bytes.size();
    if (!complete || !file.commit()) {
        const bool known = file.error() != QFileDevice::NoError && file.error() != QFileDevice::UnspecifiedError;
        const QString reason = known ? file.errorString() : QStringLiteral("не все данные дошли до диска (нет места?)");
        file.cancelWriting();
        return existed ? QStringLiteral("файл не записан, прежний файл не изменён: %1").arg(reason)
                       : QStringLiteral("файл не записан: %1").arg(reason);
    }
    return {};
}

QString exportFolder(const QString &designFile)
{
    if (!designFile.isEmpty())
        if (const QFileInfo folder(QFileInfo(designFile).absolutePath()); folder.isDir())
            return folder.absoluteFilePath();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString quotedFromFile(const QString &text)
{
    constexpr qsizetype kShown = 60;
    if (text.size() <= kShown)
        return u'«' + text + u'»';
    const qsizetype cut = text[kShown - 1].isHighSurrogate() ? kShown - 1 : kShown;
    return u'«' + text.left(cut) + QStringLiteral("…»");
}

QString quotedOutput(QStringView text, qsizetype lines, qsizetype width)
{
    QString out;
    qsizetype kept = 0, left = 0;
    for (qsizetype at = 0, n = text.size(); at < n;) {
        qsizetype end = at;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (kept < lines) {
            const QStringView line = text.sliced(at, end - at);
            if (kept++ > 0)
                out += u'\n';
            if (line.size() <= width) {
                out += line;
            } else {
                const qsizetype cut = width > 0 && line[width - 1].isHighSurrogate() ? width - 1 : width;
                out += line.first(cut);
                out += u'…';
            }
        } else {
            ++left;
        }
        at = end;
        if (at < n && text[at] == u'\r' && at + 1 < n && text[at + 1] == u'\n')
            ++at;
        if (at < n)
            ++at;
    }
    if (left > 0)
        out += QStringLiteral("\n… ещё строк: %1").arg(left);
    return out;
}

QString breakable(const QString &text, qsizetype run)
{
    QString out;
    out.reserve(text.size() + text.size() / std::max<qsizetype>(run, 1));
    qsizetype unbroken = 0;
    for (const QChar c : text) {
        // A blank breaks a line; a no-break space does not.
        const bool blank = c == u'\u200b' || (c.isSpace() && c != u'\u00a0' && c != u'\u2007' && c != u'\u202f');
        // Never between the halves of a surrogate pair, nor before a combining mark.
        if (!blank && unbroken >= run && !c.isLowSurrogate() && !c.isMark()) {
            out += u'\u200b';
            unbroken = 0;
        }
        out += c;
        unbroken = blank ? 0 : unbroken + 1;
    }
    return out;
}

QString xmlText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text[i];
            out += text[++i];
        } else if (c == u'&') {
            out += QLatin1StringView("&amp;");
        } else if (c == u'<') {
            out += QLatin1StringView("&lt;");
        } else if (c == u'>') {
            out += QLatin1StringView("&gt;");
        } else if (c == u'"') {
            out += QLatin1StringView("&quot;");
        } else if (c == u'\'') {
            out += QLatin1StringView("&apos;");
        } else {
            // What XML 1.0 allows: tab, line ends, and every character from the blank on but the
            // halves of surrogate pairs and U+FFFE, U+FFFF.
            const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE);
            out += allowed ? QChar(c) : QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

} // namespace korvant
