// Pictures on a screen with device pixel ratio 2: every embedded drawing has a
// sharp copy at exactly twice its size, and a picture box shows that copy at
// the drawing's own logical size, falling back to the drawing itself.
#include "ui/formbuilder.h"
#include "ui/jpeg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace korvant;

namespace {

// The pixmap a one-picture window shows for `path`.
QPixmap shownPixmap(const QString &path)
{
    const QByteArray text = path.toUtf8();
    const Control table[] = {{Kind::Picture, "Image1", 0, 0, 500, 500, text.constData()}};
    QWidget window;
    const Controls controls(&window, table);
    return controls.label("Image1")->pixmap();
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void sharpCopiesAreTwiceTheSize_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.jpg")});
        for (const QString &name : names)
            if (!name.endsWith(QLatin1String("@2x.jpg")))
                QTest::newRow(qPrintable(name)) << name.chopped(4);
        QVERIFY(names.size() > 1);
    }
    void sharpCopiesAreTwiceTheSize()
    {
        QFETCH(QString, name);
        const QImage drawing = loadJpeg(":/pictures/" + name + ".jpg");
        const QImage sharp = loadJpeg(":/pictures/" + name + "@2x.jpg");
        QVERIFY(!drawing.isNull());
        QCOMPARE(sharp.size(), drawing.size() * 2);
    }

    void pictureBoxShowsTheSharpCopyAtTheSameSize()
    {
        const QPixmap pixmap = shownPixmap(QStringLiteral(":/pictures/astable.jpg"));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        QCOMPARE(pixmap.size(), QSize(792, 580));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(396, 290));
    }

    void withoutAGoodSharpCopyTheDrawingItselfIsShown_data()
    {
        QTest::addColumn<QString>("sharpCopy"); // what NAME@2x.jpg holds; empty: no such file
        QTest::newRow("missing") << QString();
        QTest::newRow("truncated") << KORVANT_TEST_DATA "/truncated.jpg";
        QTest::newRow("not a jpeg") << KORVANT_TEST_DATA "/not_a_jpeg.jpg";
    }
    void withoutAGoodSharpCopyTheDrawingItselfIsShown()
    {
        QFETCH(QString, sharpCopy);
        const QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(":/pictures/astable.jpg"), dir.filePath("p.jpg")));
        if (!sharpCopy.isEmpty())
            QVERIFY(QFile::copy(sharpCopy, dir.filePath("p@2x.jpg")));
        const QPixmap pixmap = shownPixmap(dir.filePath("p.jpg"));
        QCOMPARE(pixmap.devicePixelRatio(), 1.0);
        QCOMPARE(pixmap.size(), QSize(396, 290));
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
