/*
 * Parses short arithmetic expressions into trees and writes them back as display and speech text,
 * once with symbols and once with values. A formula's expression goes through `parse`, then
 * `withoutUnitFactors`, and the remaining tree is walked by four `Writer` objects that differ only
 * in their `leaf` callback and `spoken` flag. `lines` assembles those texts for one step, joining
 * a From formula with a To into one range. `ofStep` sits on top: it picks the formulas whose
 * values the run stored and supplies those values through a callback, so `lines` itself knows
 * nothing of procedures.
 */
#include "core/working.h"

#include "core/numbers.h"
#include "core/procedure.h"

#include <algorithm>

namespace korvant::working {

namespace {

const UnitFactor kUnitFactors[] = {{"micro", 1e-6}, {"mega", 1e6}, {"nano", 1e-9}};

// The call branch of `Writer::write` relies on this list: a name added here also needs its own
// wording there.
const char *const kFunctions[] = {"sqrt", "exp", "ln"};

// Recursive descent over the expression; each rule builds its nodes.
class Parser {
public:
    explicit Parser(QStringView text) : text_(text) {}

    // Entry point of the parser. Trailing blanks are allowed, but anything else left over is an
    // error: "a b" reads `a`, then fails at position 2.
    Node whole()
    {
        Node n = sum();
        skip();
        if (at_ != text_.size())
            fail("unexpected text");
        return n;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        // The expression is filled in last because chained `arg` calls would otherwise replace a
        // %2 or %3 occurring inside it. The position is a zero-based index into the text.
        throw ExpressionError(QStringLiteral("%1 at %2 in \"%3\"")
                                  .arg(QLatin1StringView(what)).arg(at_).arg(text_).toStdString());
    }
    void skip()
    {
        while (at_ < text_.size() && text_[at_].isSpace())
            ++at_;
    }
    // Consumes `c` only on a match, so a rule can try one operator after another. Blanks before it
    // are consumed either way, which is why the operator rules never call `skip` themselves.
    bool take(QChar c)
    {
        skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    static Node binary(Node::Kind kind, Node a, Node b)
    {
        Node n;
        n.kind = kind;
        n.args.push_back(std::move(a));
        n.args.push_back(std::move(b));
        return n;
    }
    // The loop folds to the left: "a - b - c" first makes Sub(a, b), which then becomes the left
    // operand of the next Sub. Calling `product` for each operand is what makes * and / bind
    // tighter.
    Node sum()
    {
        Node n = product();
        for (;;) {
            if (take(u'+'))
                n = binary(Node::Kind::Add, std::move(n), product());
            else if (take(u'-'))
                n = binary(Node::Kind::Sub, std::move(n), product());
            else
                return n;
        }
    }
    Node product()
    {
        Node n = unary();
        for (;;) {
            if (take(u'*'))
                n = binary(Node::Kind::Mul, std::move(n), unary());
            else if (take(u'/'))
                n = binary(Node::Kind::Div, std::move(n), unary());
            else
                return n;
        }
    }
    // The sign covers a whole power, so "-a^2" is Neg(Pow(a, 2)), but only the first factor of a
    // product: "-a*b" is Mul(Neg(a), b). There is no unary plus; "+a" is refused in `primary`.
    Node unary()
    {
        if (take(u'-')) {
            Node n;
            n.kind = Node::Kind::Neg;
            n.args.push_back(unary());
            return n;
        }
        return power();
    }
    Node power()
    {
        Node n = primary();
        // The exponent is read by `unary`, not `power`, so that a signed one such as "2^-3" is
        // accepted.
        if (take(u'^'))
            return binary(Node::Kind::Pow, std::move(n), unary()); // right to left: a^b^c is a^(b^c)
        return n;
    }
    Node primary()
    {
        skip();
        if (take(u'(')) {
            // Parentheses leave no node of their own; the shape of the tree holds the grouping and
            // `Writer` puts back those it needs.
            Node n = sum();
            if (!take(u')'))
                fail("missing )");
            return n;
        }
        const qsizetype start = at_;
        if (at_ < text_.size() && (text_[at_].isDigit() || text_[at_] == u'.')) {
            while (at_ < text_.size() && (text_[at_].isDigit() || text_[at_] == u'.'))
                ++at_;
            // An e straight after the digits is always read as an exponent: "1e-6" is one number,
            // and "2e" is a bad number rather than 2 followed by a name.
            if (at_ < text_.size() && (text_[at_] == u'e' || text_[at_] == u'E')) {
                ++at_;
                if (at_ < text_.size() && (text_[at_] == u'-' || text_[at_] == u'+'))
                    ++at_;
                while (at_ < text_.size() && text_[at_].isDigit())
                    ++at_;
            }
            Node n;
            // Copies the characters, so the finished tree does not depend on the text that was
            // parsed. `kind` is left at its default, Number.
            n.text = text_.sliced(start, at_ - start).toString();
            bool ok = false;
            n.number = n.text.toDouble(&ok);
            if (!ok)
                fail("bad number");
            return n;
        }
        // Names are ASCII only. A Cyrillic letter ends the name, or, if it comes first, leaves
        // `at_` at `start` and fails below, as does an expression that stops after an operator.
        while (at_ < text_.size() && (text_[at_].isLetterOrNumber() || text_[at_] == u'_') && text_[at_].unicode() < 128)
            ++at_;
        if (at_ == start)
            fail("expected a number, a name or (");
        Node n;
        n.text = text_.sliced(start, at_ - start).toString();
        // The parenthesis alone decides between call and symbol, and blanks before it are allowed.
        // A function name without one becomes an ordinary Symbol.
        if (take(u'(')) {
            if (std::none_of(std::begin(kFunctions), std::end(kFunctions),
                             [&](const char *f) { return n.text == QLatin1StringView(f); }))
                fail("unknown function");
            n.kind = Node::Kind::Call;
            n.args.push_back(sum());
            if (!take(u')'))
                fail("missing )");
            return n;
        }
        n.kind = Node::Kind::Symbol;
        return n;
    }

    // A view, not a copy: the text must outlive the parser. `lines` passes a temporary string,
    // which lasts until its `parse` call has returned.
    QStringView text_;
    qsizetype at_ = 0;
};

bool isFactor(const Node &n) { return n.kind == Node::Kind::Symbol && isUnitFactor(n.text); }

// Binding strength, for the parentheses a linear text needs.
int precedence(const Node &n)
{
    switch (n.kind) {
    case Node::Kind::Add:
    case Node::Kind::Sub:
        return 1;
    case Node::Kind::Mul:
    case Node::Kind::Div:
        return 2;
    case Node::Kind::Neg:
        return 3;
    case Node::Kind::Pow:
        return 4;
    default:
        // Numbers, symbols and calls never need parentheses for their position; a negative value
        // asks for its own through `leaf`.
        return 5;
    }
}

// Writes a tree out; `leaf` gives a number's or a symbol's text (and says
// whether it needs parentheses of its own, as a negative value does).
struct Writer {
    // Must be set before `write` is called. The flag arrives as false, so a leaf touches it only
    // to ask for parentheses.
    std::function<QString(const Node &, bool &)> leaf;
    bool spoken = false;

    QString operatorText(Node::Kind kind) const
    {
        switch (kind) {
        case Node::Kind::Add:
            return spoken ? QStringLiteral(" плюс ") : QStringLiteral(" + ");
        case Node::Kind::Sub:
            return spoken ? QStringLiteral(" минус ") : QStringLiteral(" − ");
        case Node::Kind::Mul:
            return spoken ? QStringLiteral(" умноженное на ") : QStringLiteral(" · ");
        case Node::Kind::Div:
            return spoken ? QStringLiteral(" делённое на ") : QStringLiteral(" / ");
        // Reached only for Pow, as `write` passes no other kind here.
        default:
            return spoken ? QStringLiteral(" в степени ") : QStringLiteral("^");
        }
    }
    QString group(const QString &inner) const
    {
        return spoken ? QStringLiteral("скобка, %1, скобка закрыта").arg(inner) : u'(' + inner + u')';
    }
    QString operand(const Node &n, bool parenthesise) const
    {
        const QString text = write(n);
        return parenthesise ? group(text) : text;
    }
    QString write(const Node &n) const
    {
        const int p = precedence(n);
        switch (n.kind) {
        case Node::Kind::Number:
        case Node::Kind::Symbol: {
            bool needs = false;
            const QString text = leaf(n, needs);
            return needs ? group(text) : text;
        }
        case Node::Kind::Neg:
            // Only a sum, difference, product or quotient is parenthesised after the sign: −(a +
            // b), but −a^b.
            return (spoken ? QStringLiteral("минус ") : QStringLiteral("−")) + operand(n.args[0], precedence(n.args[0]) < p);
        case Node::Kind::Call: {
            const QString inner = write(n.args[0]);
            if (n.text == u"sqrt")
                return spoken ? QStringLiteral("корень из %1").arg(group(inner)) : QStringLiteral("√(%1)").arg(inner);
            // Whatever is neither sqrt nor ln is spoken as the exponential, which holds because
            // the parser admits only the three names in `kFunctions`.
            return spoken ? QStringLiteral("%1 от %2").arg(n.text == u"ln" ? QStringLiteral("логарифм") : QStringLiteral("экспонента"), group(inner))
                          : QStringLiteral("%1(%2)").arg(n.text, inner);
        }
        case Node::Kind::Pow:
            // A base that is itself a power or a negation is parenthesised, so (a^b)^c stays
            // distinct from a^(b^c). The exponent is parenthesised unless it is a number, a symbol
            // or a call.
            return operand(n.args[0], precedence(n.args[0]) <= p) + operatorText(n.kind) +
                   operand(n.args[1], precedence(n.args[1]) < 5);
        default: {
            // Left to right: the right operand of − and / needs parentheses at the same strength.
            const bool strictRight = n.kind == Node::Kind::Sub || n.kind == Node::Kind::Div;
            // With Sub at strength 1, a − (b − c) has 1 <= 1 and keeps its parentheses, while a −
            // b · c has 2 <= 1 false and needs none. For Add, 1 < 1 is false, so a + (b − c) is
            // written a + b − c.
            const int right = precedence(n.args[1]);
            return operand(n.args[0], precedence(n.args[0]) < p) + operatorText(n.kind) +
                   operand(n.args[1], strictRight ? right <= p : right < p);
        }
        }
    }
};

// A number from a table as the user's settings write it.
QString constantText(const Node &n, QChar separator)
{
    // A plain decimal keeps the digits it was written with, so "0.50" does not shrink to 0.5; only
    // exponent forms are formatted from the parsed number.
    QString t = n.text;
    if (t.contains(u'e') || t.contains(u'E'))
        return formatNumber(n.number, separator);
    return t.replace(u'.', separator);
}

QString spokenSymbol(const Symbol &s)
{
    // "t и 1", "h 21 э min": letters and figures apart, as a screen reader says them best
    QString out = QString::fromUtf8(s.base);
    // Starting from a blank puts a space between base and index. For "21э.min" after "h", the
    // change from 1 to э adds a space, and the dot counts as a blank that is written only once m
    // follows.
    QChar last = u' ';
    for (QChar c : QString::fromUtf8(s.index)) {
        if (c == u'.')
            c = u' ';
        if (c != u' ' && (last == u' ' || last.isDigit() != c.isDigit()))
            out += u' ';
        if (c != u' ')
            out += c;
        last = c;
    }
    return out;
}

QString shownValue(double value, const Symbol *symbol, QChar separator, bool withUnit)
{
    // The symbol's scale brings the kept value into the shown unit: 2000000 with scale 1e-6 shows
    // as 2. Without a symbol the value is shown as kept, with no unit.
    const double v = value * (symbol ? symbol->scale : 1.0);
    QString text = shortNumber(v, separator, 4);
    if (withUnit && symbol && *symbol->unit)
        text += u' ' + QString::fromUtf8(symbol->unit);
    return text;
}

QString relationText(Relation r, bool spoken)
{
    switch (r) {
    case Relation::AtLeast:
        return spoken ? QStringLiteral(" не менее ") : QStringLiteral(" ≥ ");
    case Relation::AtMost:
        return spoken ? QStringLiteral(" не более ") : QStringLiteral(" ≤ ");
    case Relation::From:
        return spoken ? QStringLiteral(" от ") : QStringLiteral(" = ");
    default:
        return spoken ? QStringLiteral(" равно ") : QStringLiteral(" = ");
    }
}

} // namespace

std::span<const UnitFactor> unitFactors()
{
    return kUnitFactors;
}

bool isUnitFactor(const QString &name)
{
    return std::any_of(std::begin(kUnitFactors), std::end(kUnitFactors),
                       [&](const UnitFactor &f) { return name == QLatin1StringView(f.name); });
}

Node parse(QStringView expression)
{
    return Parser(expression).whole();
}

// Drops a factor only where it is directly multiplied in; as a divisor it stays. "micro * T *
// mega" parses as Mul(Mul(micro, T), mega): the right factor goes first, then the recursion
// removes the left one and T remains.
Node withoutUnitFactors(const Node &node)
{
    if (node.kind == Node::Kind::Mul) {
        if (isFactor(node.args[0]))
            return withoutUnitFactors(node.args[1]);
        if (isFactor(node.args[1]))
            return withoutUnitFactors(node.args[0]);
    }
    Node out = node;
    for (Node &a : out.args)
        a = withoutUnitFactors(a);
    return out;
}

// Names come in order of first appearance, left to right.
QStringList names(const Node &node)
{
    QStringList out;
    if (node.kind == Node::Kind::Symbol && !isUnitFactor(node.text))
        out << node.text;
    for (const Node &a : node.args)
        for (const QString &n : names(a))
            if (!out.contains(n))
                out << n;
    return out;
}

// The result points into the caller's table and is valid only as long as that table is.
const Symbol *symbolOf(std::span<const Symbol> symbols, QStringView name)
{
    for (const Symbol &s : symbols)
        if (name == QLatin1StringView(s.name))
            return &s;
    return nullptr;
}

QString plain(const Symbol &symbol)
{
    return QString::fromUtf8(symbol.base) + QString::fromUtf8(symbol.index);
}

QString linear(const Line &line)
{
    return QStringLiteral("%1 = %2 = %3").arg(line.formula, line.substituted, line.result);
}

QList<Line> lines(std::span<const Formula> formulas, std::span<const Symbol> symbols, QStringView step,
                  const std::function<double(const QString &)> &valueOf, QChar separator)
{
    const auto symbolText = [&](const QString &name) {
        const Symbol *s = symbolOf(symbols, name);
        return s ? plain(*s) : name;
    };
    Writer notation{[&](const Node &n, bool &) {
                        return n.kind == Node::Kind::Number ? constantText(n, separator) : symbolText(n.text);
                    }};
    Writer numbers{[&](const Node &n, bool &needs) {
                       if (n.kind == Node::Kind::Number)
                           return constantText(n, separator);
                       const double v = valueOf(n.text);
                       needs = v < 0;
                       return shownValue(v, symbolOf(symbols, n.text), separator, true);
                   }};
    // The spoken writers are copies whose `leaf` must be replaced too, since the copied one would
    // still give the written symbols and units.
    Writer spokenNotation = notation;
    spokenNotation.spoken = true;
    spokenNotation.leaf = [&](const Node &n, bool &) {
        if (n.kind == Node::Kind::Number)
            return constantText(n, separator);
        const Symbol *s = symbolOf(symbols, n.text);
        return s ? spokenSymbol(*s) : n.text;
    };
    Writer spokenNumbers = numbers;
    spokenNumbers.spoken = true;
    spokenNumbers.leaf = [&](const Node &n, bool &) {
        if (n.kind == Node::Kind::Number)
            return constantText(n, separator);
        return shownValue(valueOf(n.text), symbolOf(symbols, n.text), separator, false);
    };

    QList<Line> out;
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        const Formula &f = formulas[i];
        // A To formula never starts a line; it appears only as the upper end of a From.
        if (step != QLatin1StringView(f.step) || f.relation == Relation::To)
            continue;
        Line line;
        line.value = QString::fromLatin1(f.value);
        line.shown = QString::fromLatin1(f.shown ? f.shown : f.value);
        line.relation = f.relation;
        line.why = QString::fromUtf8(f.why);
        // Two symbols on purpose: `shown` only names the line, while the result's scale and unit
        // come from the symbol of `value`.
        const Symbol *valueSymbol = symbolOf(symbols, line.value);
        const Symbol *shownSymbol = symbolOf(symbols, line.shown);
        const QString name = shownSymbol ? plain(*shownSymbol) : line.shown;
        const QString spokenName = shownSymbol ? spokenSymbol(*shownSymbol) : line.shown;
        line.trees.push_back(withoutUnitFactors(parse(QString::fromLatin1(f.expression))));
        // Refers into `line.trees`, so everything written from it must be done before the second
        // tree is pushed below, which may move the nodes.
        const Node &tree = line.trees.front();
        line.formula = name + relationText(f.relation, false) + notation.write(tree);
        line.substituted = numbers.write(tree);
        QString spokenFormula = spokenNotation.write(tree), spokenValues = spokenNumbers.write(tree);
        line.result = shownValue(valueOf(line.value), valueSymbol, separator, false);
        // A range: its upper end is the next formula of the step, a To.
        const Formula *upper = nullptr;
        // If no To is found, as when the run stopped before storing the upper value, the line
        // shows the lower end alone.
        if (f.relation == Relation::From)
            for (std::size_t j = i + 1; j < formulas.size() && !upper; ++j)
                if (formulas[j].relation == Relation::To && step == QLatin1StringView(formulas[j].step))
                    upper = &formulas[j];
        if (upper) {
            line.trees.push_back(withoutUnitFactors(parse(QString::fromLatin1(upper->expression))));
            const Node &top = line.trees.back();
            line.formula += QStringLiteral(" … ") + notation.write(top);
            line.substituted += QStringLiteral(" … ") + numbers.write(top);
            // The formula gets its "от" from `relationText`, so only "до" is added here; the
            // values follow "равно" and need both words.
            spokenFormula += QStringLiteral(" до ") + spokenNotation.write(top);
            spokenValues = QStringLiteral("от ") + spokenValues + QStringLiteral(" до ") + spokenNumbers.write(top);
        }
        // One unit, that of the lower value, closes the line, while each end is scaled by its own
        // symbol; both ends of a range must therefore share a unit.
        const QString unit = valueSymbol && *valueSymbol->unit ? u' ' + QString::fromUtf8(valueSymbol->unit) : QString();
        // Copied before the unit is appended to `line.result`, because the spoken text adds the
        // unit itself as its last part.
        QString spokenResult = line.result;
        if (upper) {
            const QString top = shownValue(valueOf(QString::fromLatin1(upper->value)),
                                           symbolOf(symbols, QString::fromLatin1(upper->value)), separator, false);
            spokenResult = QStringLiteral("от %1 до %2").arg(line.result, top);
            line.result += QStringLiteral(" … ") + top;
        }
        line.result += unit;
        line.spoken = QStringLiteral("%1%2%3, равно %4, равно %5%6")
                          .arg(spokenName, relationText(f.relation, true), spokenFormula, spokenValues, spokenResult, unit);
        out << line;
    }
    return out;
}

// Filters the procedure's formulas down to what the run stored, then hands them to `lines`.
// Malformed expressions surface here as the ExpressionError thrown by `parse`.
QList<Line> ofStep(Procedure &procedure, const QString &button, QChar separator)
{
    const QList<StepRun> &runs = procedure.runs();
    const auto run = std::find_if(runs.begin(), runs.end(), [&](const StepRun &r) { return r.button == button; });
    if (run == runs.end())
        return {};
    const std::span<const Formula> all = procedure.formulas();
    // Only the formulas whose values the run stored: a run cut short by an error shows what it got to.
    std::vector<Formula> done;
    for (const Formula &f : all)
        if (button == QLatin1StringView(f.step) && run->stored.contains(QLatin1StringView(f.value)))
            done.push_back(f);
    const auto valueOf = [&](const QString &name) {
        // Values the run took come first: if it took 50 and another step has since stored 60, the
        // line still shows 50. Other names, such as values this run computed, are looked up in the
        // procedure, and one with no stored value counts as 0.
        for (const UsedValue &u : run->used)
            if (u.name == name)
                return u.value;
        const Stored *s = procedure.storedValue(name);
        return s ? s->value() : 0.0;
    };
    return lines(done, procedure.symbols(), button, valueOf, separator);
}

} // namespace korvant::working
