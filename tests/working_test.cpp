// The working of a step: the formulas each procedure keeps as data, checked
// against what its steps compute (muparser evaluates them as written, with the
// values the worked examples store), and the texts made from them.
#include "core/procedures/all.h"
#include "core/working.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvant;
using namespace korvant::working;

namespace {

QJsonObject load(const char *file)
{
    QFile f(QStringLiteral(KORVANT_DESIGNS "/%1.korvant").arg(QString::fromLatin1(file)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A procedure with a worked example's boxes, its steps not run yet.
struct Example {
    std::unique_ptr<Procedure> procedure;
    TextIO io;
    explicit Example(const char *file)
    {
        const QJsonObject root = load(file);
        procedure = procedureFor(root.value(u"window").toString());
        const QJsonObject inputs = root.value(u"inputs").toObject();
        for (auto i = inputs.begin(); i != inputs.end(); ++i)
            io.setBox(i.key(), i.value().toString());
        procedure->setIO(&io);
    }
};

// muparser over a procedure's stored values and the unit factors.
class Evaluator {
public:
    explicit Evaluator(Procedure &procedure)
    {
        for (const StoredRef &s : procedure.storedValues())
            parser_.DefineVar(s.name, &values_[s.name]);
        for (const UnitFactor &f : unitFactors())
            parser_.DefineConst(f.name, f.value);
        procedure_ = &procedure;
    }
    double operator()(const std::string &expression)
    {
        for (const StoredRef &s : procedure_->storedValues())
            values_[s.name] = s.value->value();
        parser_.SetExpr(expression);
        return parser_.Eval();
    }

private:
    mu::Parser parser_;
    std::map<std::string, double> values_;
    Procedure *procedure_ = nullptr;
};

const char *const kExamples[] = {"astable", "bias_astable", "monostable", "follower_monostable",
                                 "follower_monostable_small_re"};

// Every formula of every step, evaluated with the values the step left, is the
// value the step stored; every value a step computes has its formula.
TEST(Formulas, AreWhatTheStepsCompute)
{
    for (const char *file : kExamples) {
        SCOPED_TRACE(file);
        Example e(file);
        Evaluator evaluate(*e.procedure);
        int checked = 0;
        for (const QString &button : e.procedure->buttons()) {
            SCOPED_TRACE(button.toStdString());
            ASSERT_NO_THROW(e.procedure->run(button.toLatin1().constData()));
            const StepRun &run = *std::find_if(e.procedure->runs().begin(), e.procedure->runs().end(),
                                               [&](const StepRun &r) { return r.button == button; });
            qsizetype formulas = 0;
            for (const Formula &f : e.procedure->formulas()) {
                if (button != QString::fromLatin1(f.step))
                    continue;
                SCOPED_TRACE(f.value);
                ++formulas;
                EXPECT_TRUE(run.stored.contains(QString::fromLatin1(f.value))) << "the step does not store it";
                const double stored = e.procedure->storedValue(QString::fromLatin1(f.value))->value();
                double got = 0;
                try {
                    got = evaluate(f.expression);
                } catch (const mu::Parser::exception_type &x) {
                    ADD_FAILURE() << x.GetMsg();
                }
                EXPECT_LE(std::fabs(got - stored), 1e-12 * std::fabs(stored)) << f.expression << " gives " << got
                                                                            << ", the step " << stored;
                ++checked;
            }
            // Each box read stores one value; the others are computed and need a formula.
            EXPECT_EQ(run.stored.size() - formulas, run.boxes.size()) << "a computed value without its formula";
        }
        std::printf("%s: %d formulas checked\n", file, checked);
        RecordProperty(file, checked);
    }
}

// Each name a table uses is a stored value with a symbol, and every expression reads.
TEST(Formulas, NameStoredValuesWithSymbols)
{
    for (const char *form : {"Form2", "Form4", "Form5", "Form6"}) {
        SCOPED_TRACE(form);
        const std::unique_ptr<Procedure> p = procedureFor(QString::fromLatin1(form));
        for (const Symbol &s : p->symbols())
            EXPECT_NE(p->storedValue(QString::fromLatin1(s.name)), nullptr) << s.name;
        const std::span<const Formula> formulas = p->formulas();
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            const Formula &f = formulas[i];
            SCOPED_TRACE(f.value);
            EXPECT_TRUE(p->buttons().contains(QString::fromLatin1(f.step)));
            // A range's ends are a From and its To, next to each other; every line says why.
            if (f.relation == Relation::From) {
                EXPECT_TRUE(i + 1 < formulas.size() && formulas[i + 1].relation == Relation::To &&
                            QLatin1StringView(formulas[i + 1].step) == QLatin1StringView(f.step));
            }
            if (f.relation == Relation::To) {
                EXPECT_TRUE(i > 0 && formulas[i - 1].relation == Relation::From);
            } else {
                EXPECT_STRNE(f.why, "");
            }
            QStringList used{QString::fromLatin1(f.value)};
            if (f.shown)
                used << QString::fromLatin1(f.shown);
            try {
                used << names(parse(QString::fromLatin1(f.expression)));
            } catch (const ExpressionError &x) {
                ADD_FAILURE() << x.what();
            }
            for (const QString &name : used)
                EXPECT_NE(symbolOf(p->symbols(), name), nullptr) << name.toStdString() << " has no symbol";
        }
    }
}

// Symbols written as their own names, for the tests of the text forms.
const Symbol kPlain[] = {{"a", "a"}, {"b", "b"}, {"c", "c"}};

QString notation(const char *expression)
{
    const Formula f[] = {{"S", "a", expression}};
    const QList<Line> l = lines(f, kPlain, u"S", [](const QString &) { return 1.0; }, u',');
    return l.value(0).formula.mid(4); // past "a = "
}

TEST(Notation, WritesTheParenthesesTheTreeNeeds)
{
    const struct {
        const char *expression, *text;
    } cases[] = {
        {"a - (b - c)", "a − (b − c)"},
        {"(a - b) - c", "a − b − c"},
        {"a - (b + c)", "a − (b + c)"},
        {"a + (b - c)", "a + b − c"},
        {"a / (b * c)", "a / (b · c)"},
        {"a / (b / c)", "a / (b / c)"},
        {"(a * b) / c", "a · b / c"},
        {"(a + b) * c", "(a + b) · c"},
        {"a * (b + c) / 2.5", "a · (b + c) / 2,5"},
        {"-a ^ 2", "−a^2"},
        {"(-a) ^ 2", "(−a)^2"},
        {"2 ^ (a + b)", "2^(a + b)"},
        {"(a ^ b) ^ c", "(a^b)^c"},
        {"-(a + b)", "−(a + b)"},
        {"a * -b", "a · −b"},
        {"sqrt((a - b) / c)", "√((a − b) / c)"},
        {"exp(ln(2) * a)", "exp(ln(2) · a)"},
        {"micro * a / (b * mega)", "a / b"},
        {"(a - b) * micro / (0.7 * c)", "(a − b) / (0,7 · c)"},
        {"a * (nano * b)", "a · b"},
        {"1e-3 * a", "0,001 · a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(notation(c.expression).toStdString(), c.text) << c.expression;
}

// Read back, the text of every formula of every procedure means what its
// expression means (the unit factors aside).
TEST(Notation, KeepsTheMeaningOfEveryFormula)
{
    for (const char *form : {"Form2", "Form4", "Form5", "Form6"}) {
        const std::unique_ptr<Procedure> p = procedureFor(QString::fromLatin1(form));
        std::vector<Symbol> asNames;
        for (const StoredRef &s : p->storedValues())
            asNames.push_back({s.name, s.name});
        mu::Parser parser;
        std::map<std::string, double> values;
        double seed = 1.37;
        for (const StoredRef &s : p->storedValues()) {
            values[s.name] = seed;
            seed = std::fmod(seed * 7.31, 5.0) + 1.1; // distinct values, all above 1 so that ln(a/b) reads
            parser.DefineVar(s.name, &values[s.name]);
        }
        if (values.count("tk_max"))
            values["tk_max"] = 100; // above every temperature: the square roots read
        for (const UnitFactor &f : unitFactors())
            parser.DefineConst(f.name, 1.0);
        for (const Formula &f : p->formulas()) {
            const Formula one[] = {{f.step, f.value, f.expression}};
            const QList<Line> l = lines(one, asNames, QString::fromLatin1(f.step), [](const QString &) { return 1.0; }, u'.');
            ASSERT_EQ(l.size(), 1);
            QString text = l[0].formula.section(QStringLiteral(" = "), 1);
            text.replace(u'·', u'*').replace(u'−', u'-').replace(QStringLiteral("√"), QStringLiteral("sqrt"));
            parser.SetExpr(f.expression);
            const double expected = parser.Eval();
            parser.SetExpr(text.toStdString());
            EXPECT_DOUBLE_EQ(parser.Eval(), expected) << form << ' ' << f.expression << " written " << text.toStdString();
        }
    }
}

TEST(Notation, RefusesMalformedExpressions)
{
    for (const char *bad : {"", "a +", "(a", "a)", "a b", "foo(a)", "sqrt a", "2..3", "a * / b", "a $ b"})
        EXPECT_THROW(parse(QString::fromLatin1(bad)), ExpressionError) << bad;
}

// The astable worked example's steps as they read, in the user's units.
TEST(Working, OfTheAstableWorkedExample)
{
    Example e("astable");
    for (const QString &button : e.procedure->buttons())
        e.procedure->run(button.toLatin1().constData());
    const struct {
        const char *button, *text;
    } cases[] = {
        {"Button1", "Q = Т / tи1 = 50 мкс / 10 мкс = 5"},
        {"Button1", "fh21б ≥ 5 · (Q − 1) / tи1 = 5 · (5 − 1) / 10 мкс = 2 МГц"},
        {"Button1", "Ек = 1,1 · Uк1и … 1,2 · Uк1и = 1,1 · 10 В … 1,2 · 10 В = 11 … 12 В"},
        {"Button4", "Iкнас ≤ √((tк max − tокр) / (tк max − 20)) · Iк.и.max = "
                    "√((100 °C − 40 °C) / (100 °C − 20)) · 1 А = 0,866 А"},
        {"Button4", "Rк ≥ Uк1и / Iкнас = 10 В / 0,866 А = 11,55 Ом"},
        {"Button6", "Iкбо max = exp(ln(2) · n) · Iкбо = exp(ln(2) · 2) · 1 мкА = 4 мкА"},
        {"Button6", "Х = Iкбо max · Rб / Ек = 4 мкА · 24000 Ом / 12 В = 0,008"},
        {"Button7", "С2 = (Т − tи1) / (0,7 · Rб) = (50 мкс − 10 мкс) / (0,7 · 24000 Ом) = 2,381 нФ"},
        {"Button9", "tф = 2 · 0,16 / fгр = 2 · 0,16 / 10 МГц = 0,032 мкс"},
    };
    for (const auto &c : cases) {
        QStringList texts;
        for (const Line &l : ofStep(*e.procedure, QString::fromLatin1(c.button), u','))
            texts << linear(l);
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.text))) << c.text << "\nin\n" << texts.join(u'\n').toStdString();
    }
    const QList<Line> step1 = ofStep(*e.procedure, QStringLiteral("Button1"), u',');
    ASSERT_FALSE(step1.isEmpty());
    EXPECT_EQ(step1[0].spoken.toStdString(), "Q равно Т делённое на t и 1, равно 50 делённое на 10, равно 5");
    EXPECT_EQ(step1[2].spoken.toStdString(), "Е к от 1,1 умноженное на U к 1 и до 1,2 умноженное на U к 1 и, "
                                             "равно от 1,1 умноженное на 10 до 1,2 умноженное на 10, равно от 11 до 12 В");
    EXPECT_FALSE(step1[0].why.isEmpty());
    ASSERT_EQ(step1[2].trees.size(), 2u); // a range keeps both ends
}

// A step shows the working of its last run: nothing before it ran, what it got
// to when an error cut it short, and the values it took as it took them.
TEST(Working, FollowsTheLastRun)
{
    Example e("astable");
    EXPECT_TRUE(ofStep(*e.procedure, QStringLiteral("Button1"), u',').isEmpty());

    e.procedure->run("Button1");
    e.procedure->run("Button3");
    e.io.setBox(QStringLiteral("Edit5"), QStringLiteral("30")); // step 1 anew: Q is 3 now
    e.procedure->run("Button1");
    const QList<Line> step3 = ofStep(*e.procedure, QStringLiteral("Button3"), u',');
    ASSERT_EQ(step3.size(), 1);
    EXPECT_EQ(linear(step3[0]).toStdString(), "h21э ≥ (Q − 1) / 0,23 · Кн = (5 − 1) / 0,23 · 2 = 34,78");

    e.io.setBox(QStringLiteral("Edit7"), QStringLiteral("100")); // tокр = tк max: Iкнас is 0, Rк divides by it
    EXPECT_THROW(e.procedure->run("Button4"), CalcError);
    const QList<Line> step4 = ofStep(*e.procedure, QStringLiteral("Button4"), u',');
    ASSERT_EQ(step4.size(), 1);
    EXPECT_EQ(step4[0].value.toStdString(), "Iknas");
    EXPECT_EQ(step4[0].result.toStdString(), "0 А");

    e.io.setBox(QStringLiteral("Edit7"), QStringLiteral("-10")); // a negative value is set off
    e.procedure->run("Button2");
    e.procedure->run("Button4");
    e.procedure->run("Button6");
    const QList<Line> step6 = ofStep(*e.procedure, QStringLiteral("Button6"), u',');
    ASSERT_FALSE(step6.isEmpty());
    EXPECT_EQ(linear(step6[0]).toStdString(), "n = (tокр − 20) / 10 = ((-10 °C) − 20) / 10 = -3");
}

} // namespace
