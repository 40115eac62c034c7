#include "ui/reportprint.h"

#include "core/files.h"
#include "ui/fonts.h"
#include "ui/jpeg.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QPicture>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextObjectInterface>
#include <QUrl>

#include <algorithm>

namespace korvant::report {

namespace {

// The resolution of the document's own units: the screen's, as
// QTextDocument::print takes it when it lays a copy out on the device.
QPointF documentDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi) || !screen)
        return {96, 96};
    return {qreal(qRound(screen->logicalDotsPerInchX())), qreal(qRound(screen->logicalDotsPerInchY()))};
}

// A vector picture (a QPicture's data) in the text, drawn at the size the
// format gives, so that the PDF keeps its lines and words as such.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kType = QTextFormat::UserObject + 1;
    static constexpr int kData = QTextFormat::UserProperty + 1;

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        // In the document's units, scaled to the device it is laid out on, as pictures are.
        QSizeF size(format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight));
        if (const QPaintDevice *device = doc->documentLayout()->paintDevice()) {
            const QPointF dpi = documentDpi();
            size = {size.width() * device->logicalDpiX() / dpi.x(), size.height() * device->logicalDpiY() / dpi.y()};
        }
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        QPicture picture;
        const QByteArray data = format.property(kData).toByteArray();
        picture.setData(data.constData(), uint(data.size()));
        const QRect source = picture.boundingRect();
        if (source.isEmpty())
            return;
        painter->save();
        painter->translate(rect.topLeft());
        // play() scales from the picture's resolution to the device's itself.
        const QPaintDevice *device = painter->device();
        painter->scale(rect.width() / source.width() * picture.logicalDpiX() / device->logicalDpiX(),
                       rect.height() / source.height() * picture.logicalDpiY() / device->logicalDpiY());
        painter->translate(-source.topLeft());
        picture.play(painter);
        painter->restore();
    }
};

// The largest picture the text takes: the width of an A4 page's text at the
// document's 96 units an inch, and at most half its height, so that a picture
// that does not fit leaves less than half a page blank.
constexpr qreal kPictureWidth = 600, kPictureHeight = 470;

QSizeF fitted(const QSizeF &size)
{
    if (size.isEmpty())
        return {};
    const qreal scale = std::min({1.0, kPictureWidth / size.width(), kPictureHeight / size.height()});
    return size * scale;
}

} // namespace

void print(const Report &report, QPagedPaintDevice *device)
{
    const QString family = referenceSans(15).family();
    const auto font = [&family](qreal points, bool bold) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(points);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        return f;
    };
    const auto spaced = [](qreal above, qreal below) {
        QTextBlockFormat b;
        b.setTopMargin(above);
        b.setBottomMargin(below);
        return b;
    };

    QTextDocument doc;
    PictureObject pictures;
    doc.documentLayout()->registerHandler(PictureObject::kType, &pictures);
    QFont base(family);
    base.setPointSizeF(11);
    doc.setDefaultFont(base);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(spaced(0, 4));
    cursor.insertText(report.title, font(15, true));
    cursor.insertBlock(spaced(0, report.file.isEmpty() ? 12 : 2), font(10, false));
    cursor.insertText(report.date);
    if (!report.file.isEmpty()) {
        cursor.insertBlock(spaced(0, 12), font(10, false));
        cursor.insertText(QStringLiteral("Файл проекта: ") + report.file);
    }
    for (qsizetype i = 0; i < report.notice.size(); ++i) {
        cursor.insertBlock(spaced(0, i + 1 == report.notice.size() ? 12 : 2), font(11, i == 0));
        QTextCharFormat warning = font(11, i == 0);
        warning.setForeground(QColor(0x9a, 0x34, 0x12)); // dark orange on white paper
        cursor.insertText(report.notice[i], warning);
    }
    const auto heading = [&](const QString &text) {
        cursor.insertBlock(spaced(10, 4), font(12, true));
        cursor.insertText(text);
    };
    const auto section = [&](const Section &s) {
        heading(s.heading);
        for (const Line &line : s.lines) {
            cursor.insertBlock(spaced(0, 2), font(11, false));
            for (const Run &run : line)
                cursor.insertText(run.bold ? QString(run.text).replace(u' ', QChar::Nbsp) : run.text,
                                  font(11, run.bold)); // a result and its unit stay on one line
        }
    };
    // Page 1 states the design at a glance: the requirements, the last
    // simulation's verdict and the parts list; then the picture and the steps.
    if (!report.sections.isEmpty())
        section(report.sections.constFirst());
    if (!report.simulation.isEmpty()) {
        heading(QStringLiteral("Моделирование"));
        for (qsizetype i = 0; i < report.simulation.size(); ++i) {
            cursor.insertBlock(spaced(0, 2), font(i == 0 ? 11 : 10, i == 0));
            cursor.insertText(report.simulation[i]);
        }
    }
    if (report.parts.size() > 1) {
        heading(QStringLiteral("Перечень элементов"));
        QTextTableFormat table;
        table.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        table.setBorder(0.5);
        table.setCellSpacing(0);
        table.setCellPadding(3);
        table.setHeaderRowCount(1); // repeated on the next page
        table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 17),
                                         QTextLength(QTextLength::PercentageLength, 41),
                                         QTextLength(QTextLength::PercentageLength, 8),
                                         QTextLength(QTextLength::PercentageLength, 34)});
        const int columns = int(report.parts.constFirst().size());
        QTextTable *t = cursor.insertTable(int(report.parts.size()), columns, table);
        for (int r = 0; r < report.parts.size(); ++r)
            for (int c = 0; c < columns && c < report.parts[r].size(); ++c)
                t->cellAt(r, c).firstCursorPosition().insertText(report.parts[r][c], font(9, r == 0));
        cursor.movePosition(QTextCursor::End);
    }
    if (const QImage picture = loadPicture(report.picture, 2); !picture.isNull()) {
        const QUrl name(QStringLiteral("korvant-report:picture"));
        doc.addResource(QTextDocument::ImageResource, name, picture);
        QTextBlockFormat centred = spaced(0, 12);
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centred);
        QTextImageFormat image;
        image.setName(name.toString());
        // The picture at its size on a standard screen (a sharper picture is drawn smaller).
        const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
        image.setWidth(size.width());
        image.setHeight(size.height());
        cursor.insertImage(image);
    }
    for (qsizetype i = 1; i < report.sections.size(); ++i)
        section(report.sections[i]);
    for (const Report::Figure &f : report.figures) {
        heading(f.heading);
        for (const QString &line : f.lines) {
            cursor.insertBlock(spaced(0, 2), font(10, false));
            cursor.insertText(line);
        }
        if (f.picture.isEmpty())
            continue;
        QPicture picture;
        picture.setData(f.picture.constData(), uint(f.picture.size()));
        const QSizeF size = fitted(picture.boundingRect().size());
        if (size.isEmpty())
            continue;
        QTextBlockFormat centred = spaced(4, 8);
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centred);
        QTextCharFormat object;
        object.setObjectType(PictureObject::kType);
        object.setProperty(PictureObject::kData, f.picture);
        object.setProperty(QTextFormat::ImageWidth, size.width());
        object.setProperty(QTextFormat::ImageHeight, size.height());
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
    doc.print(device);
}

QString writePdf(const Report &report, const QString &path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Korvant"));
        print(report, &writer);
    }
    return saveAtomically(path, bytes);
}

} // namespace korvant::report

#include "reportprint.moc"
