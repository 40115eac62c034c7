// Pictures: the embedded JPEGs decode at their sizes; damaged or missing ones
// leave an empty picture box and the program running.
#include "ui/formbuilder.h"
#include "ui/jpeg.h"

#include <QLabel>
#include <QTest>

using namespace korvant;

// Checks loadJpeg on its own and inside a built window. Two data-driven tests give it paths:
// embedded pictures must decode to their exact size, bad files to a null image. The last test
// builds a small control table round a damaged file, to show that the failure stays inside its own
// picture box.
class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void embeddedPicturesDecodeAtTheirSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // The ":/" prefix reads from resources built into the test binary, so these rows need no
        // picture file on disk, unlike the damaged ones below.
        QTest::newRow("astable") << ":/pictures/astable.jpg" << QSize(396, 290);
        QTest::newRow("timing") << ":/pictures/timing.jpg" << QSize(364, 490);
        QTest::newRow("controlled bias") << ":/pictures/bias_astable.jpg" << QSize(385, 331);
        QTest::newRow("monostable") << ":/pictures/monostable.jpg" << QSize(382, 304);
        QTest::newRow("emitter follower") << ":/pictures/follower_monostable.jpg" << QSize(438, 339);
    }
    void embeddedPicturesDecodeAtTheirSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image = loadJpeg(path);
        QCOMPARE(image.size(), size);
    }

    void damagedPicturesGiveNoImage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("truncated") << KORVANT_TEST_DATA "/truncated.jpg";
        QTest::newRow("garbled") << KORVANT_TEST_DATA "/garbled.jpg";
        QTest::newRow("not a jpeg") << KORVANT_TEST_DATA "/not_a_jpeg.jpg";
        QTest::newRow("missing") << KORVANT_TEST_DATA "/no_such_picture.jpg";
        QTest::newRow("empty") << "";
    }
    void damagedPicturesGiveNoImage()
    {
        QFETCH(QString, path);
        QVERIFY(loadJpeg(path).isNull());
    }

    void aWindowWithADamagedPictureStillBuilds()
    {
        // The table row holds only the bare pointer from constData(). Being static, the byte array
        // outlives the table and the controls built from it.
        static const QByteArray path = QByteArray(KORVANT_TEST_DATA "/truncated.jpg");
        const Control table[] = {
            {Kind::Picture, "Image1", 10, 10, 100, 100, path.constData()},
            {Kind::Caption, "Label1", 10, 120, 50, 19, "Текст"},
        };
        QWidget window;
        const Controls controls(&window, table);
        QLabel *picture = controls.label("Image1");
        // The failed load may show only as a null pixmap: the box keeps the place and size its row
        // gives, and the caption row after it is still built.
        QVERIFY(picture->pixmap().isNull());
        QCOMPARE(picture->geometry(), QRect(10, 10, 100, 100));
        QCOMPARE(controls.label("Label1")->text(), QStringLiteral("Текст"));
    }
};

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
