// What a screen reader learns of the calculators, read through QAccessible:
// every input box is named after the sentence it sits in, every result label
// after its caption, with the shown result as its value.
#include "tests/gui/testutil.h"

#include "ui/stepwindow.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

#include <memory>

using namespace korvant;

namespace {

QString accessibleText(QWidget *w, QAccessible::Text t)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(t) : QStringLiteral("<not accessible>");
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Program> program;

    StepWindow *form(const QString &name) const { return qobject_cast<StepWindow *>(program->windows().find(name)); }

private slots:
    void initTestCase()
    {
        initApplication();
        program = std::make_unique<Program>();
    }
    void cleanupTestCase() { program.reset(); }

    void everyBoxAndResultHasItsOwnName_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *name : {"Form2", "Form4", "Form5", "Form6"})
            QTest::newRow(name) << name;
    }
    void everyBoxAndResultHasItsOwnName()
    {
        QFETCH(QString, form);
        StepWindow *w = this->form(form);
        QSet<QString> seen;
        for (const Control &c : w->controls().table()) {
            if (c.kind != Kind::Input && c.kind != Kind::Result)
                continue;
            const QString name = accessibleText(w->controls().widget(c.name), QAccessible::Name);
            const QString where = QStringLiteral("%1 %2: \"%3\"").arg(form, c.name, name);
            QVERIFY2(!name.isEmpty(), qPrintable(where));
            QVERIFY2(!name.contains(QStringLiteral("  ")), qPrintable(where)); // no blank run left in it
            QVERIFY2(!name.endsWith(u'=') && !name.endsWith(u':') && !name.endsWith(u' '), qPrintable(where));
            QVERIFY2(!seen.contains(name), qPrintable(where + QStringLiteral(" twice")));
            seen.insert(name);
        }
    }

    void namesFromTheSentences_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("box before its unit") << "Form2" << "Edit1" << "Амплитуда положительного выходного импульса Uк1и, В";
        QTest::newRow("box after a plus sign") << "Form2" << "Edit7" << "Максимальная температура окружающей среды tокр, С";
        QTest::newRow("box before a remark") << "Form2" << "Edit9" << "Коэффициент насыщения транзисторов (в пределах 2 - 3)";
        QTest::newRow("box at a sentence's end") << "Form2" << "Edit12" << "Коэффициент передачи тока (минимальное значение)";
        QTest::newRow("first of two boxes") << "Form4" << "Edit15" << "Примем R'к, Ом";
        QTest::newRow("second of two boxes") << "Form4" << "Edit16" << "R''к, Ом";
        QTest::newRow("doubled blank") << "Form5" << "Edit14" << "Примем R1, Ом";
        QTest::newRow("box before a remark with a comma") << "Form4" << "Edit14" << "d = R'к/Rк (обычно 0,4 - 0,6)";
        QTest::newRow("result after =") << "Form2" << "Label10" << "Скважность импульса Q";
        QTest::newRow("result after a colon") << "Form2" << "Label12"
                                               << "Граничная частота коэфф. передачи тока транзисторов f21б, не менее";
        QTest::newRow("result on a short caption") << "Form2" << "Label32" << "также Rк";
    }
    void namesFromTheSentences()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QCOMPARE(accessibleText(this->form(form)->controls().widget(qPrintable(control)), QAccessible::Name), name);
    }

    void aResultTellsItsValue()
    {
        Program fresh;
        TForm2 *w = fresh.windows().Form2;
        QLabel *result = w->controls().label("Label17");
        QCOMPARE(accessibleText(result, QAccessible::Value), QString());
        w->controls().edit("Edit8")->setText(QStringLiteral("12"));
        QCOMPARE(test::clickAnswering(w->controls().button("Button2")), QString());
        QCOMPARE(accessibleText(result, QAccessible::Name),
                 QStringLiteral("Максимально допустимое напряжение коллектор-база транзисторов не менее"));
        QCOMPARE(accessibleText(result, QAccessible::Value), QStringLiteral("24 B"));
        QCOMPARE(accessibleText(result, QAccessible::Description), QStringLiteral("24 B"));
        QCOMPARE(accessibleText(w->controls().edit("Edit8"), QAccessible::Value), QStringLiteral("12"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
