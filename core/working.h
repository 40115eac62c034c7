// How a step got its numbers: for every value it computes, the formula in the
// handbook's notation, the same with the user's numbers and units put in, the
// result and why the step computes it. Each procedure keeps its formulas as
// data beside its steps (expressions over its stored values' names) and a
// symbol table that says how each name is written; everything here works from
// those, the same for every calculator.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace korvant {

class Procedure;

// How a stored value is written: base letter and lowered index ("t", "и1";
// "I", "к.и.max"), its unit and what the stored value is multiplied by to be
// in that unit (f21b_min is kept in Hz and shown in MHz: 1e-6).
struct Symbol {
    const char *name;
    const char *base;
    const char *index = "";
    const char *unit = "";
    double scale = 1;
};

// How the computed value stands to its expression: equal, at least, at most,
// or the lower and upper end of a range (a From entry followed by its To entry
// of the same step make one line).
enum class Relation { Equal, AtLeast, AtMost, From, To };

// One formula of a step. `expression` is over stored-value names, numbers,
// + - * / ^, unary minus, parentheses and sqrt, exp, ln; a unit factor (micro,
// mega, nano) turns a stored unit into another and is left out when shown.
struct Formula {
    const char *step;       // the button of the step that computes it
    const char *value;      // the stored value it computes
    const char *expression;
    Relation relation = Relation::Equal;
    const char *why = "";   // what the step guards against, one line
    const char *shown = nullptr; // the stored value whose symbol the line names; null: `value`
};

namespace working {

// The unit factors an expression may use, by name, with their values.
struct UnitFactor {
    const char *name;
    double value;
};
std::span<const UnitFactor> unitFactors();

// An expression as a tree. Symbol nodes name a stored value (look its
// Symbol up for base, index and unit) or a unit factor; Call nodes name their
// function ("sqrt", "exp", "ln") and hold its argument.
struct Node {
    enum class Kind { Number, Symbol, Add, Sub, Mul, Div, Pow, Neg, Call };
    Kind kind = Kind::Number;
    double number = 0;      // Number
    QString text;           // Number: as written ("0.23"); Symbol, Call: the name
    std::vector<Node> args; // operands, left to right
};

// A malformed expression in a procedure's table: a fault of the program.
class ExpressionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The tree of `expression`; throws ExpressionError.
Node parse(QStringView expression);
// The tree as the handbook writes it: the unit factors left out.
Node withoutUnitFactors(const Node &node);
bool isUnitFactor(const QString &name);
// The stored-value names a tree uses (unit factors left out), each once.
QStringList names(const Node &node);

// The symbol of `name` in `symbols`; null when it has none.
const Symbol *symbolOf(std::span<const Symbol> symbols, QStringView name);
// A symbol written plainly: "tи1", "Iк.и.max".
QString plain(const Symbol &symbol);

// One line of a step's working.
struct Line {
    QString value;           // the stored value computed (the From end for a range)
    QString shown;           // the stored value whose symbol the line names
    Relation relation = Relation::Equal;
    std::vector<Node> trees; // as the handbook writes them; two for a range
    QString formula;         // "Q = T / tи1"
    QString substituted;     // "50 мкс / 10 мкс"
    QString result;          // "5"
    QString spoken;          // "Q равно T делённое на t и 1, равно 50 делённое на 10, равно 5"
    QString why;
};

// The text of a line: "Q = T / tи1 = 50 мкс / 10 мкс = 5".
QString linear(const Line &line);

// The working of the formulas of `step`, with the values `valueOf` gives
// (the stored values, as kept), numbers with `separator`.
QList<Line> lines(std::span<const Formula> formulas, std::span<const Symbol> symbols, QStringView step,
                  const std::function<double(const QString &)> &valueOf, QChar separator);

// The working of a step of `procedure` as its last run left it: the formulas
// of the values that run stored, with the values it took from other steps as
// it took them. Empty for a step not run.
QList<Line> ofStep(Procedure &procedure, const QString &button, QChar separator);

} // namespace working
} // namespace korvant
