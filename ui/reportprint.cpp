#include "ui/reportprint.h"

#include "core/files.h"
#include "ui/fonts.h"
#include "ui/jpeg.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QMap>
#include <QPainter>
#include <QPicture>
#include <QPageRanges>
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

// The largest picture the text takes (kPictureWidth, kPictureHeight): at most
// half a page high, so that a picture that does not fit leaves less than half
// a page blank.
QSizeF fitted(const QSizeF &size)
{
    if (size.isEmpty())
        return {};
    const qreal scale = std::min({1.0, kPictureWidth / size.width(), kPictureHeight / size.height()});
    return size * scale;
}

// The document laid out on the device itself, as QTextDocument::print lays its
// copy out: 2 cm margins, 2 mm at the device's edge when it gives none. Done
// before anything is written into it, so that every line is shaped for the
// device. Returns the margins in the document's units.
QSizeF layOutOn(QTextDocument &doc, QPagedPaintDevice *device)
{
    if (device->pageLayout().margins(QPageLayout::Millimeter).isNull())
        device->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    doc.documentLayout()->setPaintDevice(device);
    const QPointF dpi = documentDpi();
    const QSizeF margins(int(2 / 2.54 * dpi.x()), int(2 / 2.54 * dpi.y())); // scaled to the device by the layout
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(margins.width());
    frame.setRightMargin(margins.width());
    frame.setTopMargin(margins.height());
    frame.setBottomMargin(margins.height());
    doc.rootFrame()->setFrameFormat(frame);
    doc.setPageSize(QSizeF(device->width(), device->height()));
    return margins;
}

// The pages of a document laid out by layOutOn, as QTextDocument::print draws
// them, with the page number at the bottom right; but first a sentence that
// would be split between pages goes to the next one, and so does a heading
// with its section when the section is short (a quarter of a page) and would
// be split, else when the heading would end a page. `headings` gives each
// heading's block and the last of its section's lines.
void printPages(QTextDocument &doc, const QMap<int, int> &headings, QSizeF margins, QPagedPaintDevice *device)
{
    QPainter painter(device);
    if (!painter.isActive())
        return;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QSizeF page = doc.pageSize();

    const auto pageOf = [&](qreal y) { return int(y / page.height()); };
    const auto lines = [&](const QTextBlock &block) {
        // blockBoundingRect places the block where it began, before the lines
        // that did not fit were moved to the next page.
        return layout->blockBoundingRect(block).translated(0, block.layout()->boundingRect().top());
    };
    const auto height = [](const QTextBlock &block) { // without the page end its lines may span
        qreal sum = 0;
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            sum += block.layout()->lineAt(i).height();
        return sum;
    };
    const auto splits = [&](const QTextBlock &block) {
        const QRectF rect = lines(block);
        const auto section = headings.find(block.blockNumber());
        if (section == headings.end())
            return pageOf(rect.top()) != pageOf(rect.bottom() - 1) && height(block) < page.height() / 2;
        qreal sectionHeight = 0;
        for (QTextBlock b = block; b.isValid() && b.blockNumber() <= *section; b = b.next())
            sectionHeight += height(b);
        if (*section > block.blockNumber() && sectionHeight < page.height() / 4)
            return pageOf(rect.top()) != pageOf(lines(doc.findBlockByNumber(*section)).bottom() - 1);
        return block.next().isValid() && pageOf(rect.top()) != pageOf(lines(block.next()).top());
    };
    // A table row split between pages: a table up to half a page high goes to
    // the next page whole, with what heads it (the block before it); a longer
    // one is left to break inside the row. Returns the block to break before.
    const auto rowSplit = [&](const QTextBlock &cell) {
        QTextTable *table = QTextCursor(cell).currentTable();
        const QRectF rect = lines(cell);
        if (pageOf(rect.top()) == pageOf(rect.bottom() - 1) || layout->frameBoundingRect(table).height() >= page.height() / 2)
            return QTextBlock();
        return table->cellAt(0, 0).firstCursorPosition().block().previous();
    };
    const auto breakBefore = [](const QTextBlock &block, bool on) {
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        QTextCursor(block).setBlockFormat(format);
    };
    // The breaks put in so far, the first needed each time. A section seen as
    // long while a sentence in it was split can be short once that sentence
    // has moved: a break moves what comes after it, so the breaks after it are
    // taken out and looked for again.
    QList<int> breaks;
    for (int guard = 0; guard < 4 * doc.blockCount(); ++guard) {
        QTextBlock block;
        for (QTextBlock b = doc.begin(); b.isValid() && !block.isValid(); b = b.next()) {
            if (breaks.contains(b.blockNumber()))
                continue;
            if (!QTextCursor(b).currentTable())
                block = splits(b) ? b : QTextBlock();
            else if (const QTextBlock before = rowSplit(b); before.isValid() && !breaks.contains(before.blockNumber()))
                block = before;
        }
        if (!block.isValid())
            break;
        while (headings.contains(block.previous().blockNumber())) // a sentence goes with its heading
            block = block.previous();
        while (!breaks.isEmpty() && breaks.last() > block.blockNumber())
            breakBefore(doc.findBlockByNumber(breaks.takeLast()), false);
        breakBefore(block, true);
        breaks << block.blockNumber();
    }

    const QPointF dpi = documentDpi();
    const QFont numberFont(doc.defaultFont(), device);
    const QPointF numberAt(page.width() - margins.width() * device->logicalDpiX() / dpi.x(),
                           page.height() - margins.height() * device->logicalDpiY() / dpi.y() + QFontMetricsF(numberFont).ascent() + 5 * device->logicalDpiY() / 72.0);
    const QPageRanges chosen = device->pageRanges(); // the pages asked for in the print dialog; empty: all
    bool first = true;
    for (int index = 0; index < doc.pageCount(); ++index) {
        if (!chosen.isEmpty() && !chosen.contains(index + 1))
            continue;
        if (!first)
            device->newPage();
        first = false;
        painter.save();
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(numberFont);
        const QString number = QString::number(index + 1);
        painter.drawText(QPointF(numberAt.x() - painter.fontMetrics().horizontalAdvance(number), numberAt.y() + view.top()), number);
        painter.restore();
    }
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
    const QSizeF margins = layOutOn(doc, device);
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
    QMap<int, int> headings; // each heading's block and the last of its section's lines
    int last = 0;
    const auto heading = [&](const QString &text) {
        cursor.insertBlock(spaced(10, 4), font(12, true));
        cursor.insertText(text);
        last = cursor.blockNumber();
        headings.insert(last, last);
    };
    const auto ended = [&] { headings[last] = cursor.blockNumber(); }; // the section's lines are in
    const auto section = [&](const Section &s) {
        heading(s.heading);
        for (const Line &line : s.lines) {
            cursor.insertBlock(spaced(0, 2), font(11, false));
            for (const Run &run : line)
                cursor.insertText(run.bold ? QString(run.text).replace(u' ', QChar::Nbsp) : run.text,
                                  font(11, run.bold)); // a result and its unit stay on one line
        }
        ended();
    };
    // A table across the text's width, its heading row repeated on a next page.
    const auto table = [&](const QString &caption, const QList<QStringList> &rows, const QList<QTextLength> &widths) {
        if (!caption.isEmpty()) { // kept with the table, as a heading is
            cursor.insertBlock(spaced(6, 2), font(10, true));
            cursor.insertText(caption);
            headings.insert(cursor.blockNumber(), cursor.blockNumber());
        }
        QTextTableFormat format;
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorder(0.5);
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setHeaderRowCount(1);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setColumnWidthConstraints(widths);
        int columns = 1;
        for (const QStringList &row : rows)
            columns = std::max(columns, int(row.size()));
        QTextTable *t = cursor.insertTable(int(rows.size()), columns, format);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns && c < rows[r].size(); ++c)
                t->cellAt(r, c).firstCursorPosition().insertText(rows[r][c], font(9, r == 0));
        cursor.movePosition(QTextCursor::End);
    };
    const auto percent = [](std::initializer_list<qreal> shares) {
        QList<QTextLength> widths;
        for (qreal share : shares)
            widths << QTextLength(QTextLength::PercentageLength, share);
        return widths;
    };
    const auto tableOf = [&](const Table &t, const QList<QTextLength> &widths) {
        table(t.caption, QList<QStringList>{t.heading} + t.rows, widths);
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
        ended();
        if (!report.simulationTable.rows.isEmpty())
            tableOf(report.simulationTable, percent({27, 19, 15, 15, 24}));
    }
    if (report.parts.size() > 1) {
        heading(QStringLiteral("Перечень элементов"));
        table({}, report.parts, percent({17, 41, 8, 34}));
    }
    if (const QImage picture = report.picture.isEmpty() ? QImage() : loadPicture(report.picture, 2); !picture.isNull()) {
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
        ended();
        for (const Table &t : f.tables)
            tableOf(t, {});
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
    printPages(doc, headings, margins, device);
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
