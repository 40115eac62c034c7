// The procedures without windows: each worked example run on plain texts gives
// the results its acceptance script expects, and the very results and stored
// values (bit for bit) that the calculator window gives for the same typing.
#include "tests/gui/testutil.h"

#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"
#include "core/procedures/all.h"
#include "scenario/script.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <bit>
#include <memory>

using namespace korvant;

namespace {

// Replays each calculator's worked example script along two routes at once: the window with its
// widgets, and the bare procedure on a TextIO. A set line fills both, a click runs the step in
// both, and an expect line for a result is checked against the procedure's text. At the end the
// window's labels and stored values are compared with the procedure's, so a difference between the
// routes fails the test.
struct Line {
    QString command;
    QStringList words;
};

// A file that cannot be opened gives an empty list, not an error, so the caller has to check for
// that.
QList<Line> scriptLines(const QString &path)
{
    QFile file(path);
    QList<Line> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n')) {
        QStringList words;
        for (const auto &w : scenario::splitLine(text).words)
            words << w.text;
        // Braces evaluate left to right, so takeFirst() has removed the command before words is
        // copied: "set Edit8 12" gives the command "set" and the words Edit8 and 12. Lines without
        // words are dropped.
        if (!words.isEmpty())
            lines.append({words.takeFirst(), words});
    }
    return lines;
}

} // namespace

class ProcedureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    void workedExampleWithoutAWindow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("calculator");
        QTest::newRow("astable") << "Form2" << "astable";
        QTest::newRow("controlled bias") << "Form4" << "bias_astable";
        QTest::newRow("monostable") << "Form5" << "monostable";
        QTest::newRow("emitter follower") << "Form6" << "follower_monostable";
    }
    void workedExampleWithoutAWindow()
    {
        QFETCH(QString, form);
        QFETCH(QString, calculator);
        const QList<Line> lines = scriptLines(QStringLiteral(KORVANT_TESTS "/scenarios/%1/worked_example.ks").arg(calculator));
        QVERIFY(!lines.isEmpty());

        Program program;
        auto *window = static_cast<StepWindow *>(program.windows().find(form));
        const std::unique_ptr<Procedure> procedure = procedureFor(form);
        TextIO io(u','); // the tests run under Russian settings
        procedure->setIO(&io);

        // Only names of Result controls are gathered, so an expect line about anything else in the
        // script is passed over.
        QStringList results;
        for (const Control &c : window->controls().table())
            if (c.kind == Kind::Result)
                results << QString::fromLatin1(c.name);
        QString current;
        int expects = 0;
        for (const Line &line : lines) {
            if (line.command == u"show")
                current = line.words.value(0);
            // Lines count only from a show naming this form until a show naming another; before
            // the first show, current matches no form.
            if (current != form)
                continue;
            const QByteArray name = line.words.value(0).toLatin1();
            if (line.command == u"set") {
                window->controls().edit(name.constData())->setText(line.words.value(1));
                io.setBox(line.words.value(0), line.words.value(1));
            } else if (line.command == u"click") {
                test::clickAnswering(window->controls().button(name.constData()));
                // A fault reaches the two routes differently: the window puts up a box, the bare
                // procedure throws. Catching it here lets the script go on with its next line in
                // both.
                try {
                    procedure->run(name.constData());
                } catch (const CalcError &) {
                    // the window showed the same fault in its box
                }
            } else if (line.command == u"expect" && results.contains(line.words.value(0))) {
                QCOMPARE(io.result(line.words.value(0)), line.words.value(1));
                ++expects;
            }
        }
        // Without this a script whose expect lines never matched would pass with nothing checked.
        QVERIFY(expects > 0);

        // Every label shows what the procedure showed, or still its first text.
        for (const Control &c : window->controls().table()) {
            if (c.kind != Kind::Result)
                continue;
            const QString name = QString::fromLatin1(c.name);
            const QString expected = io.results().contains(name) ? io.result(name) : QString::fromUtf8(c.text);
            QCOMPARE(window->controls().label(c.name)->text(), expected);
        }
        const QList<StoredRef> alone = procedure->storedValues(), shown = window->storedValues();
        QCOMPARE(alone.size(), shown.size());
        for (qsizetype i = 0; i < alone.size(); ++i) {
            QCOMPARE(QByteArray(alone[i].name), QByteArray(shown[i].name));
            // QCOMPARE on doubles allows a small relative difference; comparing the bits catches a
            // change in the last digit and tells 0 from -0.
            QCOMPARE(std::bit_cast<quint64>(alone[i].value->value()), std::bit_cast<quint64>(shown[i].value->value()));
        }
    }
};

QTEST_MAIN(ProcedureTest)
#include "procedure_test.moc"
