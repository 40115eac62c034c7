// Hostile texts in every input box of every calculator window, then every
// step clicked: nothing crashes, every failure is one of the error boxes the
// steps may show, as plain text, no result reads "nan" or "inf", and no box is written.
#include "tests/gui/testutil.h"

#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace korvant;

namespace {

// Puts one UTF-16 unit between two UTF-8 pieces. The unit goes in as a QChar because the pieces
// cannot carry it: fromUtf8 stops at the first NUL of a C string and replaces a lone surrogate,
// which is not valid UTF-8. withChar("1", u'\0', "2") gives three units.
QString withChar(const char *before, char16_t c, const char *after)
{
    return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

// The complete set of messages a step may show. The first one depends on `typed`, so the list has
// to be built from the text the boxes really hold; the other three are fixed.
QStringList allowedBoxTexts(const QString &typed)
{
    return {boxText(errorBoxText(CalcError::invalidText(typed).message())),
            errorBoxText(CalcError::divisionByZero().message()),
            errorBoxText(CalcError::invalidOperation().message()), errorBoxText(CalcError::overflow().message())};
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT
private:
    // One program for all rows: stored values left by one text meet the next.
    std::unique_ptr<Program> program;

private slots:
    // The order counts: the application settings are in place before Program builds its windows.
    void initTestCase()
    {
        initApplication();
        program = std::make_unique<Program>();
    }
    // Destroys the windows while the QApplication made by QTEST_MAIN still exists, as widgets must
    // not outlive it.
    void cleanupTestCase() { program.reset(); }

    void stepsSurviveAnyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Long texts that read as numbers, so the steps go on computing with them;
        // a long text that fails shows it whole in the box, which Qt lays out slowly.
        QTest::newRow("100k zeros") << QString(100000, u'0');
        QTest::newRow("100k fraction digits") << QStringLiteral("0,") + QString(100000, u'3');
        // The exponent 999999999 still fits a 32-bit integer, while the 5000-digit ones in the
        // next two rows overflow any fixed-width integer that collects their digits.
        QTest::newRow("exponent beyond any range") << QStringLiteral("1e999999999");
        QTest::newRow("exponent with 5000 digits") << QStringLiteral("1e") + QString(5000, u'9');
        QTest::newRow("negative exponent with 5000 digits") << QStringLiteral("1e-") + QString(5000, u'9');
        // An 80-bit extended ends near 1.19e4932, so this is just past it; -1e4932 in the next row
        // fits an extended but not a double, which ends near 1.8e308.
        QTest::newRow("beyond extended") << QStringLiteral("1e4933");
        QTest::newRow("beyond double") << QStringLiteral("-1e4932");
        QTest::newRow("largest double") << QStringLiteral("1,79769313486232E308");
        // The smallest extended denormal is about 3.6e-4951: 1e-5000 lies below it and 3e-4950
        // just above it.
        QTest::newRow("below extended") << QStringLiteral("1e-5000");
        QTest::newRow("extended denormal") << QStringLiteral("3e-4950");
        QTest::newRow("double denormal") << QStringLiteral("-4,9E-324");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("negative zero") << QStringLiteral("-0");
        QTest::newRow("lone separator") << QStringLiteral(" , ");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("other separator") << QStringLiteral("2.5");
        QTest::newRow("two separators") << QStringLiteral("2,5,5");
        QTest::newRow("tab") << QStringLiteral("\t1");
        QTest::newRow("line breaks") << QStringLiteral("1\r\n");
        QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1b[2J\x7f");
        QTest::newRow("nul inside") << withChar("1", u'\0', "2");
        // One NUL character, so not the empty string of the first row.
        QTest::newRow("nul alone") << QString(1, QChar(u'\0'));
        QTest::newRow("lone high surrogate") << withChar("1", u'\xd800', "");
        QTest::newRow("lone low surrogate") << withChar("", u'\xdc00', "2,5");
        QTest::newRow("surrogate pair") << QStringLiteral("😀1");
        QTest::newRow("right-to-left mark") << withChar("", u'\x200f', "2,5");
        QTest::newRow("right-to-left override") << withChar("1", u'\x202e', "0");
        QTest::newRow("byte order mark") << withChar("", u'\xfeff', "1");
        QTest::newRow("no-break space") << withChar("1", u'\x00a0', "");
        // An Arabic-Indic three and a full-width five: digits to Unicode, but not ASCII ones.
        QTest::newRow("other digits") << QStringLiteral("٣,５");
        QTest::newRow("words") << QStringLiteral("nan inf -inf 0x1p3");
        QTest::newRow("format directives") << QStringLiteral("%s%n%1%%");
        int markup = 0;
        for (const QString &text : test::hostileTexts())
            QTest::newRow(qPrintable(QStringLiteral("markup %1").arg(++markup))) << text;
    }

    void stepsSurviveAnyText()
    {
        QFETCH(QString, text);
        const Windows &w = program->windows();
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (StepWindow *form : {static_cast<StepWindow *>(w.Form2), static_cast<StepWindow *>(w.Form4),
                                 static_cast<StepWindow *>(w.Form5), static_cast<StepWindow *>(w.Form6)}) {
            form->show();
            const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>();
            QVERIFY(!edits.isEmpty());
            for (QLineEdit *edit : edits)
                edit->setText(text);
            // All boxes got the same text, so the first one speaks for the others.
            const QString typed = edits.front()->text(); // as the box keeps it
            const QStringList allowed = allowedBoxTexts(typed);

            for (QPushButton *button : form->findChildren<QPushButton *>()) {
                if (!button->text().startsWith(u"Шаг "))
                    continue;
                // No box at all means the step succeeded; that becomes an empty string, which the
                // next check accepts.
                const auto shown = scenario::clickAnswering(button);
                const QString box = shown ? shown->text : QString();
                const QString where = form->objectName() + u' ' + button->objectName() + QStringLiteral(": ");
                // Only the first 200 characters go into the failure message, since a box may quote
                // an input of 100000.
                QVERIFY2(box.isEmpty() || allowed.contains(box), qPrintable(where + box.left(200)));
                QVERIFY2(!shown || shown->format == Qt::PlainText, qPrintable(where + QStringLiteral("not plain text")));
                QVERIFY2(!QApplication::activeModalWidget(), qPrintable(where + QStringLiteral("a box stayed open")));
            }

            // Reading an input must not normalise it: after all steps each box still holds exactly
            // what it kept at the start.
            for (QLineEdit *edit : edits)
                QVERIFY2(edit->text() == typed, qPrintable(edit->objectName()));
            for (const Control &c : form->controls().table()) {
                if (c.kind != Kind::Result)
                    continue;
                // Checked once all steps have run, on whatever each result label then shows. The
                // search ignores case and position, so "NaN", "-INF" and "1 inf" all fail.
                const QString shown = form->controls().label(c.name)->text();
                QVERIFY2(!shown.contains(u"nan", Qt::CaseInsensitive) && !shown.contains(u"inf", Qt::CaseInsensitive),
                         qPrintable(form->objectName() + u' ' + c.name + QStringLiteral(": ") + shown));
            }
            form->hide();
        }
    }
};

QTEST_MAIN(HostileInputTest)
#include "hostile_input_test.moc"
