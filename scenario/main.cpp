// korvant-scenario: runs acceptance scripts against the real windows, one
// fresh program state per script.
#include "scenario/errorbox.h"
#include "scenario/script.h"

#include "app/document.h"
#include "app/transistorchoice.h"
#include "core/transistorchoice.h"
#include "core/sim/part.h"
#include "app/simmenu.h"
#include "app/spreadmenu.h"
#include "core/sim/spread.h"
#include "app/partsettings.h"
#include "app/partslist.h"
#include "ui/formbuilder.h"
#include "ui/messagebox.h"
#include "ui/stepwindow.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/working.h"
#include "app/windows.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace korvant;
using namespace korvant::scenario;

namespace {

void out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class ScriptRun {
public:
    explicit ScriptRun(const QString &path) : path_(path) {}

    // 0: all expects held; 1: some failed; 2: the script could not run.
    int run()
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read the script\n", qPrintable(path_));
            return 2;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        Program program;
        windows_ = &program.windows();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            line_ = int(i + 1);
            const Line parsed = splitLine(lines[i]);
            if (!parsed.error.isEmpty()) {
                fatal(parsed.error);
                return 2;
            }
            if (parsed.words.isEmpty())
                continue;
            if (!execute(parsed.words))
                return 2;
        }
        return failed_ ? 1 : 0;
    }

private:
    bool fatal(const QString &message)
    {
        std::fprintf(stderr, "%s:%d: %s\n", qPrintable(path_), line_, message.toUtf8().constData());
        return false;
    }

    void fail(const QString &message)
    {
        failed_ = true;
        out(QStringLiteral("FAIL %1:%2: %3").arg(path_).arg(line_).arg(message));
    }

    template <class T>
    T *control(const QString &name)
    {
        if (!current_) {
            fatal(QStringLiteral("no current window: use show FormN first"));
            return nullptr;
        }
        T *w = current_->findChild<T *>(name);
        if (!w)
            fatal(QStringLiteral("%1 has no %2").arg(current_->objectName(), name));
        return w;
    }

    bool arity(const QList<Word> &words, qsizetype n)
    {
        if (words.size() == n)
            return true;
        return fatal(QStringLiteral("%1 takes %2 argument(s)").arg(words[0].text).arg(n - 1));
    }

    bool execute(const QList<Word> &words)
    {
        const QString command = words[0].text;
        if (words[0].quoted)
            return fatal(QStringLiteral("a command must not be quoted"));
        if (command == u"show") {
            if (!arity(words, 2))
                return false;
            QWidget *w = windows_->find(words[1].text);
            if (!w)
                return fatal(QStringLiteral("unknown window %1").arg(words[1].text));
            showWindow(w);
            current_ = w;
            return true;
        }
        if (command == u"set") {
            if (!arity(words, 3))
                return false;
            if (!words[2].quoted)
                return fatal(QStringLiteral("set needs a quoted text"));
            auto *edit = control<QLineEdit>(words[1].text);
            if (!edit)
                return false;
            edit->setText(words[2].text);
            return true;
        }
        if (command == u"click") {
            if (!arity(words, 2))
                return false;
            auto *button = control<QPushButton>(words[1].text);
            if (!button)
                return false;
            noteBox(clickAnswering(button));
            return true;
        }
        if (command == u"save" || command == u"open") {
            if (!arity(words, 2))
                return false;
            if (!words[1].quoted)
                return fatal(QStringLiteral("%1 needs a quoted file name").arg(command));
            Document *document = Document::of(current_);
            if (!document && command == u"open") // any calculator's "Открыть…" does the same
                document = Document::of(windows_->find(QStringLiteral("Form2")));
            if (!document)
                return fatal(QStringLiteral("save needs a calculator window: use show FormN first"));
            StepWindow *opened = nullptr;
            noteBox(runAnswering([&] {
                if (command == u"save")
                    document->saveAs(words[1].text);
                else
                    opened = document->open(words[1].text, false);
            }));
            if (opened)
                current_ = opened;
            return true;
        }
        if (command == u"recalculate") {
            if (!arity(words, 1))
                return false;
            StepWindow *window = calculator();
            if (!window)
                return false;
            noteBox(runAnswering([window] { window->recalculate(); }));
            return true;
        }
        if (command == u"transistor") {
            if (!arity(words, 2))
                return false;
            if (!words[1].quoted)
                return fatal(QStringLiteral("transistor needs a quoted name"));
            StepWindow *window = calculator();
            if (!window)
                return false;
            noteBox(runAnswering([&] {
                // What choosing the part in «Подобрать транзистор…» does; the
                // dialog offers only the catalogue's parts.
                const catalogue::Catalogue *shipped = sim::shippedCatalogue();
                const QList<const catalogue::Transistor *> found =
                    shipped ? shipped->lookup(words[1].text).parts : QList<const catalogue::Transistor *>();
                if (const catalogue::Transistor *part = sim::chosenPart(words[1].text))
                    chooseTransistor(window, *part);
                else if (found.size() == 1) // a package variant's name: its part
                    chooseTransistor(window, *found.front());
                else
                    showErrorBox(window, QStringLiteral("В каталоге нет транзистора «%1».").arg(words[1].text));
            }));
            return true;
        }
        if (command == u"option") {
            // What the «Диод в цепи базы» item of the «Проверка» menu does.
            if (!arity(words, 3))
                return false;
            if (words[1].quoted || words[1].text != u"base-diode" || !words[2].quoted ||
                (words[2].text != u"on" && words[2].text != u"off"))
                return fatal(QStringLiteral("option needs base-diode and a quoted \"on\" or \"off\""));
            StepWindow *window = calculator();
            if (!window)
                return false;
            auto *action = window->findChild<QAction *>(QStringLiteral("actionBaseDiode"));
            if (!action)
                return fatal(QStringLiteral("option: this window has no base diode"));
            action->setChecked(words[2].text == u"on");
            return true;
        }
        if (command == u"print" && words.size() == 2 && !words[1].quoted && words[1].text == u"transistor") {
            if (StepWindow *window = calculator()) {
                out(QStringLiteral("transistor ") + quote(chosenTransistor(window)));
                return true;
            }
            return false;
        }
        if (command == u"print" && words.size() == 3 && !words[1].quoted && words[1].text == u"catalogue") {
            // Each figure of a catalogue part with its kind and source, as the dialog details them.
            const catalogue::Catalogue *shipped = sim::shippedCatalogue();
            const catalogue::Found found = shipped ? shipped->lookup(words[2].text) : catalogue::Found{};
            if (found.parts.size() != 1)
                return fatal(QStringLiteral("print catalogue: no one part named %1").arg(quote(words[2].text)));
            const catalogue::Transistor &t = *found.parts.front();
            out(QStringLiteral("catalogue %1 %2").arg(quote(t.name), quote(found.note)));
            for (const QString &line : choice::figuresInWords(t, u','))
                out(QStringLiteral("figure ") + quote(line));
            out(QStringLiteral("model %1 %2").arg(quote(t.modelSource), quote(t.model)));
            return true;
        }
        if (command == u"transistors") {
            // The filter's verdict for every part against the current window's requirements.
            if (!arity(words, 1))
                return false;
            StepWindow *window = calculator();
            if (!window)
                return false;
            const catalogue::Catalogue *shipped = sim::shippedCatalogue();
            if (!shipped)
                return fatal(QStringLiteral("transistors: the catalogue is not read"));
            const auto stored = [window](const char *name) -> std::optional<double> {
                if (const Stored *v = window->storedValue(QString::fromLatin1(name)))
                    return v->value();
                return std::nullopt;
            };
            const QList<choice::Requirement> requirements = choice::requirementsOf(window->objectName(), stored);
            QStringList needs;
            for (const choice::Requirement &r : requirements)
                needs << choice::describe(r, u',');
            out(QStringLiteral("requirements ") + quote(needs.join(QStringLiteral("; "))));
            partVerdicts_.clear();
            for (const catalogue::Transistor &t : shipped->entries()) {
                const QList<choice::Verdict> verdicts = choice::check(
                    t, requirements, u',', partsettings::baseDiode(window) ? diodes::baseDiode() : nullptr);
                QStringList why;
                for (const choice::Verdict &v : verdicts)
                    if (!v.met)
                        why << v.why;
                const choice::Overall o = choice::overall(verdicts);
                const QString verdict = o == choice::Overall::Ok     ? QStringLiteral("OK")
                                        : o == choice::Overall::Fail ? QStringLiteral("FAIL")
                                                                     : QStringLiteral("UNKNOWN");
                partVerdicts_.insert(t.name, verdict);
                out(QStringLiteral("part %1 %2 %3").arg(quote(t.name), quote(verdict), quote(why.join(QStringLiteral("; ")))));
            }
            return true;
        }
        if (command == u"print" && words.size() == 2 && !words[1].quoted && words[1].text == u"stale") {
            if (StepWindow *window = calculator()) {
                out(QStringLiteral("stale ") + quote(staleSteps(window)));
                return true;
            }
            return false;
        }
        if (command == u"print" && words.size() == 2 && !words[1].quoted && words[1].text == u"judgements") {
            if (!simulated_)
                return fatal(QStringLiteral("print judgements needs a simulation before it"));
            for (const QString &line : std::as_const(judgements_))
                out(line);
            return true;
        }
        if (command == u"print" && words.size() == 3 && !words[1].quoted && words[1].text == u"working") {
            const std::optional<QList<working::Line>> lines = workingOf(words[2]);
            if (!lines)
                return false;
            for (const working::Line &line : *lines)
                out(workingText(line));
            return true;
        }
        if (command == u"print" && words.size() == 2 && !words[1].quoted && words[1].text == u"report") {
            if (StepWindow *window = calculator()) {
                // What «Копировать отчёт» puts on the clipboard, without its last line break.
                out(report::toPlainText(reportOf(*window)).chopped(1));
                return true;
            }
            return false;
        }
        if (command == u"print") {
            if (!arity(words, 2))
                return false;
            const std::optional<QString> text = textOf(words[1].text);
            if (!text)
                return false;
            out(words[1].text + u' ' + quote(*text));
            return true;
        }
        if (command == u"simulate") {
            if (words.size() == 2 && !words[1].quoted && words[1].text == u"computed")
                return simulate(true);
            if (!arity(words, 1))
                return false;
            return simulate(false);
        }
        if (command == u"parts") {
            if (!arity(words, 1))
                return false;
            return printPartList();
        }
        if (command == u"series") {
            if (words.size() != 3 || words[1].quoted || (words[1].text != u"R" && words[1].text != u"C") ||
                !words[2].quoted)
                return fatal(QStringLiteral("series takes R or C and a quoted series name"));
            return setSeries(words[1].text == u"C", words[2].text);
        }
        if (command == u"value") {
            if (words.size() != 3 || words[1].quoted || !words[2].quoted)
                return fatal(QStringLiteral("value takes a designator and a quoted value"));
            return setPartValue(words[1].text, words[2].text);
        }
        if (command == u"export") {
            if (words.size() != 3 || words[1].quoted || words[1].text != u"netlist" || !words[2].quoted)
                return fatal(QStringLiteral("export takes netlist and a quoted file name"));
            return exportNetlist(words[2].text);
        }
        if (command == u"spread")
            return spread(words);
        if (command == u"expect")
            return expect(words);
        return fatal(QStringLiteral("unknown command %1").arg(command));
    }

    // What a click, a save, an open, a simulation or an export showed: kept for "expect
    // error", and printed as an error line when it is a box.
    void noteBox(const std::optional<ErrorBox> &box)
    {
        clicked_ = true;
        lastError_ = box;
        if (box)
            out(QStringLiteral("error %1 %2").arg(quote(lastError_->title), quote(lastError_->text)));
    }

    // "Проверка → Моделирование схемы…" of the current window at 20 °C: one
    // line per row of the simulation window's table, then its failure if any.
    // The current window as a calculator; null (after a fatal message) when it is none.
    StepWindow *calculator()
    {
        auto *window = qobject_cast<StepWindow *>(current_);
        if (!window)
            fatal(QStringLiteral("no current calculator window: use show FormN first"));
        return window;
    }

    // The working of the current window's step numbered as its button shows, as its last run left it.
    std::optional<QList<working::Line>> workingOf(const Word &number)
    {
        StepWindow *window = calculator();
        if (!window)
            return std::nullopt;
        Procedure &procedure = window->procedure();
        for (const QString &button : procedure.buttons())
            if (procedure.stepNumber(button) == number.text)
                return working::ofStep(procedure, button, decimalSeparator());
        fatal(QStringLiteral("working: the window has no step %1").arg(number.text));
        return std::nullopt;
    }
    static QString workingText(const working::Line &line)
    {
        return QStringLiteral("working %1 %2 %3").arg(quote(line.formula), quote(line.substituted), quote(line.result));
    }

    // The numbers of the window's out-of-date steps, in order: "5 6 8".
    static QString staleSteps(StepWindow *window)
    {
        QStringList numbers;
        for (const QString &button : window->procedure().outOfDate())
            numbers << window->procedure().stepNumber(button);
        return numbers.join(u' ');
    }

    // parts: one line per row of the current window's parts list.
    bool printPartList()
    {
        StepWindow *window = calculator();
        if (!window)
            return false;
        const partslist::Listing listing = partslist::listOf(window);
        if (!listing.list) {
            noteBox(ErrorBox{QStringLiteral("Korvant"), listing.problem, Qt::PlainText, {}});
            return true;
        }
        const QChar sep = decimalSeparator();
        for (const sim::parts::Part &p : listing.list->parts) {
            const bool valued = p.type == sim::parts::Type::Resistor || p.type == sim::parts::Type::Capacitor;
            out(QStringLiteral("part %1 %2 %3 %4")
                    .arg(p.refs.join(u','), quote(valued ? sim::parts::valueText(p.value, p.type, sep) : QString()),
                         quote(sim::parts::computedText(p.computed, p.type, sep)), quote(p.name)));
        }
        return true;
    }

    // series R|C "NAME": the series of the current window (not remembered for the next run).
    bool setSeries(bool capacitors, const QString &name)
    {
        StepWindow *window = calculator();
        if (!window)
            return false;
        const std::optional<eseries::Series> series = eseries::fromName(name);
        if (!series) {
            noteBox(ErrorBox{QStringLiteral("Korvant"), QStringLiteral("Неизвестный ряд номиналов %1: есть E6, E12, E24, E48, E96 и E192.").arg(quotedFromFile(name)),
                             Qt::PlainText, {}});
            return true;
        }
        noteBox(std::nullopt);
        partsettings::setSeries(window, capacitors ? sim::parts::Type::Capacitor : sim::parts::Type::Resistor, *series,
                                false);
        return true;
    }

    // value REF "TEXT": what the parts list's value column does with TEXT.
    bool setPartValue(const QString &ref, const QString &text)
    {
        StepWindow *window = calculator();
        if (!window)
            return false;
        const QString error = partslist::setValue(window, ref, text);
        noteBox(error.isEmpty() ? std::nullopt
                                : std::optional<ErrorBox>(ErrorBox{QStringLiteral("Korvant"), error, Qt::PlainText, {}}));
        return true;
    }

    bool simulate(bool computed)
    {
        if (!current_)
            return fatal(QStringLiteral("no current window: use show FormN first"));
        if (auto *window = qobject_cast<StepWindow *>(current_))
            partsettings::setComputedValues(window, computed);
        if (auto *window = qobject_cast<StepWindow *>(current_); window && !staleSteps(window).isEmpty()) {
            // Out-of-date results are not simulated: the window would ask first.
            out(QStringLiteral("stale ") + quote(staleSteps(window)));
            ratios_.clear();
            return true;
        }
        auto *action = current_->findChild<QAction *>(QStringLiteral("actionSimulate"));
        if (!action)
            return fatal(QStringLiteral("%1 has no simulation").arg(current_->objectName()));
        noteBox(runAnswering([action] { action->trigger(); }));
        if (lastError_)
            return true;
        QWidget *window = current_->findChild<QWidget *>(QStringLiteral("SimulationWindow"));
        if (!window)
            return fatal(QStringLiteral("no simulation window opened"));
        QEventLoop loop;
        QObject::connect(window, SIGNAL(finished()), &loop, SLOT(quit()));
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        if (window->property("busy").toBool())
            loop.exec();
        if (window->property("busy").toBool())
            return fatal(QStringLiteral("the simulation did not end within two minutes"));
        ratios_.clear();
        judgements_.clear();
        verdicts_.clear();
        simulated_ = true;
        if (auto *table = window->findChild<QTableWidget *>(QStringLiteral("results"))) {
            // The columns by what they hold, as their headers name it.
            const auto column = [table](const char *meaning) {
                for (int c = 0; c < table->columnCount(); ++c)
                    if (table->horizontalHeaderItem(c)->data(Qt::UserRole).toString() == QLatin1StringView(meaning))
                        return c;
                return -1;
            };
            const int procedure = column("procedure"), simulated = column("simulated"), ratio = column("ratio"),
                      verdict = column("verdict");
            if (procedure < 0 || simulated < 0 || ratio < 0 || verdict < 0)
                return fatal(QStringLiteral("the simulation table lacks a column"));
            for (int r = 0; r < table->rowCount(); ++r) {
                verdicts_.insert(table->item(r, 0)->data(Qt::UserRole).toString(),
                                 table->item(r, verdict)->data(Qt::UserRole).toString());
                judgements_ << QStringLiteral("judgement %1 %2 %3 %4 %5")
                                   .arg(table->item(r, 0)->data(Qt::UserRole + 1).toString(),
                                        quote(table->item(r, 0)->text()), quote(table->item(r, simulated)->text()),
                                        quote(table->item(r, procedure)->text()),
                                        quote(table->item(r, verdict)->data(Qt::UserRole).toString()));
                ratios_.insert(table->item(r, 0)->data(Qt::UserRole).toString(), table->item(r, ratio)->text());
                out(QStringLiteral("sim %1 %2 %3")
                        .arg(table->item(r, 0)->data(Qt::UserRole).toString(), quote(table->item(r, procedure)->text()),
                             quote(table->item(r, simulated)->text())));
            }
        }
        const QString failure = window->property("failure").toString();
        if (!failure.isEmpty())
            noteBox(ErrorBox{QStringLiteral("Korvant"), failure, Qt::AutoText, {}});
        return true;
    }

    // spread worst | montecarlo N SEED, and the settings over the window's
    // defaults: temperature "LO" "HI", tolerance R|C|supply "PERCENT",
    // h21e "LO" "HI", off temperature|R|C|h21e|supply|ikbo, distribution
    // uniform|gauss, parallel N, values computed|standard|own (the window's
    // choice; by default what the simulation takes), proceed (go on when the
    // nominal design fails).
    bool spread(const QList<Word> &words)
    {
        const auto plain = [&](qsizetype i) { return i < words.size() && !words[i].quoted; };
        const auto number = [&](qsizetype i) -> std::optional<double> {
            if (i >= words.size() || !words[i].quoted)
                return std::nullopt;
            try {
                return double(parseNumber(words[i].text, decimalSeparator()).value());
            } catch (const CalcError &) {
                return std::nullopt;
            }
        };
        const QString what = words.value(1).text;
        if (!plain(1))
            return fatal(QStringLiteral("spread takes corners, montecarlo or a setting"));
        if (what == u"worst" && words.size() == 2)
            return runSpread(sim::Spread::Analysis::WorstCase, 0, 0);
        if (what == u"montecarlo" && words.size() == 4 && plain(2) && plain(3)) {
            bool okRuns = false, okSeed = false;
            const int runs = words[2].text.toInt(&okRuns);
            const qulonglong seed = words[3].text.toULongLong(&okSeed);
            if (!okRuns || runs < 1 || !okSeed)
                return fatal(QStringLiteral("spread montecarlo takes a number of runs and a seed"));
            return runSpread(sim::Spread::Analysis::MonteCarlo, runs, seed);
        }
        if ((what == u"temperature" || what == u"h21e") && words.size() == 4) {
            const std::optional<double> lo = number(2), hi = number(3);
            if (!lo || !hi)
                return fatal(QStringLiteral("spread %1 takes two quoted numbers").arg(what));
            const bool temperature = what == u"temperature";
            spreadChanges_ << [=](sim::SpreadSettings &s) {
                (temperature ? s.temperatureLow : s.h21eLow) = *lo;
                (temperature ? s.temperatureHigh : s.h21eHigh) = *hi;
                (temperature ? s.temperature : s.h21e) = true;
            };
            return true;
        }
        if (what == u"tolerance" && words.size() == 4 && plain(2)) {
            const QString part = words[2].text;
            const std::optional<double> percent = number(3);
            if (!percent || (part != u"R" && part != u"C" && part != u"supply"))
                return fatal(QStringLiteral("spread tolerance takes R, C or supply and a quoted number"));
            spreadChanges_ << [=](sim::SpreadSettings &s) {
                if (part == u"R")
                    s.resistors = true, s.resistorTolerance = *percent;
                else if (part == u"C")
                    s.capacitors = true, s.capacitorTolerance = *percent;
                else
                    s.supply = true, s.supplyTolerance = *percent;
            };
            return true;
        }
        if (what == u"off" && words.size() == 3 && plain(2)) {
            static const QStringList known{"temperature", "R", "C", "h21e", "supply", "ikbo"};
            const QString which = words[2].text;
            if (!known.contains(which))
                return fatal(QStringLiteral("spread off takes one of %1").arg(known.join(u' ')));
            spreadChanges_ << [=](sim::SpreadSettings &s) {
                bool *flags[] = {&s.temperature, &s.resistors, &s.capacitors, &s.h21e, &s.supply, &s.ikboFollowsTemperature};
                *flags[known.indexOf(which)] = false;
            };
            return true;
        }
        if (what == u"distribution" && words.size() == 3 && plain(2) &&
            (words[2].text == u"uniform" || words[2].text == u"gauss")) {
            const bool gauss = words[2].text == u"gauss";
            spreadChanges_ << [=](sim::SpreadSettings &s) {
                s.distribution = gauss ? sim::Distribution::Gaussian : sim::Distribution::Uniform;
            };
            return true;
        }
        if (what == u"values" && words.size() == 3 && plain(2) &&
            (words[2].text == u"computed" || words[2].text == u"standard" || words[2].text == u"own")) {
            spreadValues_ = words[2].text;
            return true;
        }
        if (what == u"proceed" && words.size() == 2) {
            spreadChanges_ << [](sim::SpreadSettings &s) { s.holdWhenNominalFails = false; };
            return true;
        }
        if (what == u"parallel" && words.size() == 3 && plain(2) && words[2].text.toInt() > 0) {
            const int n = words[2].text.toInt();
            spreadChanges_ << [=](sim::SpreadSettings &s) { s.parallel = n; };
            return true;
        }
        return fatal(QStringLiteral("unknown spread command or arguments"));
    }

    // Runs the analysis on the current calculator's design, as the analysis
    // window would with these settings, and prints its summary.
    bool runSpread(sim::Spread::Analysis analysis, int runs, quint64 seed)
    {
        StepWindow *window = calculator();
        if (!window)
            return false;
        if (!staleSteps(window).isEmpty()) {
            out(QStringLiteral("stale ") + quote(staleSteps(window)));
            return true;
        }
        const sim::Circuit *circuit = sim::circuitFor(window->objectName());
        if (!circuit)
            return fatal(QStringLiteral("%1 has no simulation").arg(window->objectName()));
        const sim::SpreadDesigns designs = sim::spreadDesignsOf(window, *circuit);
        if (designs.choices.isEmpty()) {
            noteBox(ErrorBox{QStringLiteral("Korvant"), designs.problem, Qt::PlainText, {}});
            return true;
        }
        int chosen = designs.chosen;
        if (spreadValues_ == u"computed")
            chosen = 0;
        else if (spreadValues_ == u"standard")
            chosen = 1;
        else if (spreadValues_ == u"own" && designs.choices.size() < 3)
            return fatal(QStringLiteral("spread values own: no own values typed in the parts list"));
        else if (spreadValues_ == u"own")
            chosen = 2;
        const sim::Design &design = designs.choices[chosen].design;
        out(QStringLiteral("values ") + quote(design.valueMode));
        sim::SpreadSettings settings = sim::defaultSpreadSettings(design, sim::spreadChoicesOf(window));
        for (const auto &change : std::as_const(spreadChanges_))
            change(settings);
        if (analysis == sim::Spread::Analysis::MonteCarlo) {
            settings.runs = runs;
            settings.seed = seed;
        }
        sim::Spread spread(*circuit, design, settings);
        QEventLoop loop;
        QObject::connect(&spread, &sim::Spread::finished, &loop, &QEventLoop::quit);
        // A script stops after a failing nominal run unless it said "spread proceed".
        QObject::connect(&spread, &sim::Spread::nominalFailed, &spread, &sim::Spread::cancel, Qt::QueuedConnection);
        QTimer::singleShot(1'800'000, &loop, &QEventLoop::quit);
        spread.start(analysis);
        if (spread.isRunning())
            loop.exec();
        if (spread.isRunning())
            return fatal(QStringLiteral("the analysis did not end within half an hour"));
        const QChar sep = decimalSeparator();
        const sim::SpreadSummary summary = spread.summary();
        const sim::SpreadRun &nominal = spread.runs().first();
        const auto failureTexts = [](const sim::SpreadRun &r) {
            QStringList texts;
            for (const sim::SpreadFailure &f : r.failures)
                texts << f.text;
            return r.failed ? r.failure : texts.join(QStringLiteral("; "));
        };
        out(QStringLiteral("nominal ") + quote(nominal.within ? QStringLiteral("PASS") : QStringLiteral("FAIL")) +
            (nominal.within ? QString() : u' ' + quote(failureTexts(nominal))));
        spreadFigures_.clear();
        if (spread.cancelled()) {
            out(QStringLiteral("stopped ") + quote(QStringLiteral("номинальный вариант не проходит: анализ остановлен после "
                                                                  "номинального прогона")));
            spreadFigures_.insert(QStringLiteral("stopped"), {1, 1});
            return true;
        }
        const bool worstCase = analysis == sim::Spread::Analysis::WorstCase;
        const auto valuesOf = [&](int run) {
            QStringList parts;
            for (qsizetype p = 0; p < spread.parameters().size(); ++p)
                parts << QStringLiteral("%1=%2").arg(spread.parameters()[p].key,
                                                     shortNumber(spread.runs()[run].values[p], sep, 4));
            return parts.join(u' ');
        };
        for (qsizetype i = 0; i < summary.figures.size(); ++i) {
            const sim::SpreadSummary::Figures &f = summary.figures[i];
            const sim::SpreadMeasure &m = spread.measures()[i];
            const auto figure = [&](double v) { return quote(f.count ? sim::spreadFigure(m, v, sep) : QStringLiteral("—")); };
            out(QStringLiteral("spread %1 %2 %3 %4").arg(f.key, figure(f.min), figure(f.median), figure(f.max)));
            if (worstCase) {
                out(QStringLiteral("worst %1 %2 %3").arg(f.key, figure(f.min), figure(f.max)));
                if (f.count)
                    out(QStringLiteral("worst-at %1 %2 %3").arg(f.key, quote(valuesOf(f.minRun)), quote(valuesOf(f.maxRun))));
            }
        }
        if (worstCase) {
            out(QStringLiteral("combinations ") + quote(QString::number(summary.combinations)) + u' ' +
                quote(QString::number(summary.failing)));
            if (summary.hasYield() && summary.failing == 0 && summary.combinations == spread.total() - 1)
                out(QStringLiteral("verdict ") + quote(QStringLiteral("в допуске при всех сочетаниях")));
            for (const sim::SpreadSummary::Failures &f : summary.failures) {
                QString how;
                for (const sim::SpreadFailure &one : spread.runs()[f.worstRun].failures)
                    if (one.key == f.key)
                        how = one.text;
                out(QStringLiteral("fails %1 %2 %3 %4")
                        .arg(f.key, quote(QString::number(f.count)), quote(how), quote(valuesOf(f.worstRun))));
            }
        } else {
            out(QStringLiteral("yield %1 %2").arg(quote(summary.boards ? sim::percentText(summary.yield(), sep) : QStringLiteral("—")),
                                                  quote(summary.nominalBoards ? sim::percentText(summary.nominalYield(), sep)
                                                                              : QStringLiteral("—"))));
            for (const sim::SpreadSummary::Failures &f : summary.failures)
                out(QStringLiteral("failures %1 %2").arg(f.key, quote(QString::number(f.count))));
            if (summary.boards)
                spreadFigures_.insert(QStringLiteral("yield"), {summary.yield(), summary.yield()});
            if (summary.nominalBoards)
                spreadFigures_.insert(QStringLiteral("nominal-yield"), {summary.nominalYield(), summary.nominalYield()});
        }
        out(QStringLiteral("failed ") + quote(QString::number(summary.failed)));
        for (qsizetype i = 0; i < summary.figures.size(); ++i)
            if (summary.figures[i].count)
                spreadFigures_.insert(summary.figures[i].key, {summary.figures[i].min * spread.measures()[i].scale,
                                                               summary.figures[i].max * spread.measures()[i].scale});
        for (const sim::SpreadSummary::Failures &f : summary.failures)
            spreadFigures_.insert(QStringLiteral("failures-") + f.key, {double(f.count), double(f.count)});
        spreadFigures_.insert(QStringLiteral("failing"), {double(summary.failing), double(summary.failing)});
        spreadFigures_.insert(QStringLiteral("failed"), {double(summary.failed), double(summary.failed)});
        return true;
    }

    // export netlist "FILE": what "Сохранить схему…" of the last simulation's window writes.
    bool exportNetlist(const QString &path)
    {
        QWidget *window = current_ ? current_->findChild<QWidget *>(QStringLiteral("SimulationWindow")) : nullptr;
        if (!window)
            return fatal(QStringLiteral("export netlist needs a simulation: use simulate first"));
        noteBox(runAnswering([&] {
            bool saved = false;
            QMetaObject::invokeMethod(window, "saveNetlist", Qt::DirectConnection, Q_RETURN_ARG(bool, saved),
                                      Q_ARG(QString, path));
        }));
        return true;
    }

    // expect ratio NAME "LO" "HI": the ratio of the last simulation's row NAME lies in [LO, HI].
    bool expectRatio(const QList<Word> &words)
    {
        if (words.size() != 5 || words[2].quoted || !words[3].quoted || !words[4].quoted)
            return fatal(QStringLiteral("expect ratio takes a row name and two quoted numbers"));
        const auto row = ratios_.constFind(words[2].text);
        if (row == ratios_.constEnd()) {
            fail(QStringLiteral("no simulated row %1").arg(words[2].text));
            return true;
        }
        try {
            const long double lo = parseNumber(words[3].text, decimalSeparator()).value();
            const long double hi = parseNumber(words[4].text, decimalSeparator()).value();
            long double ratio = 0;
            try {
                ratio = parseNumber(*row, decimalSeparator()).value();
            } catch (const CalcError &) {
                fail(QStringLiteral("ratio %1: no ratio, found %2").arg(words[2].text, quote(*row)));
                return true;
            }
            if (!(ratio >= lo && ratio <= hi))
                fail(QStringLiteral("ratio %1: expected %2...%3, found %4")
                         .arg(words[2].text, words[3].text, words[4].text, *row));
        } catch (const CalcError &) {
            return fatal(QStringLiteral("expect ratio: the bounds must be numbers"));
        }
        return true;
    }

    // expect spread NAME "LO" "HI": the last analysis's minimum and maximum of
    // NAME (in the unit it prints) lie in [LO, HI], NAME also nominal-yield,
    // failing (combinations), failures-KEY (combinations or boards), stopped;
    // expect yield "LO" "HI" (production, per cent); expect failed "N".
    bool expectSpread(const QList<Word> &words)
    {
        const bool named = words[1].text == u"spread";
        const qsizetype first = named ? 3 : 2;
        if (words.size() != first + (words[1].text == u"failed" ? 1 : 2) || (named && words[2].quoted))
            return fatal(QStringLiteral("expect %1 takes %2").arg(words[1].text, named ? QStringLiteral("a name and two quoted numbers")
                                                                  : words[1].text == u"failed" ? QStringLiteral("a quoted number")
                                                                                                : QStringLiteral("two quoted numbers")));
        const QString key = named ? words[2].text : words[1].text;
        if (spreadFigures_.isEmpty())
            return fatal(QStringLiteral("expect %1 needs a spread analysis before it").arg(words[1].text));
        const auto found = spreadFigures_.constFind(key);
        double lo = 0, hi = 0;
        try {
            lo = double(parseNumber(words[first].text, decimalSeparator()).value());
            hi = words.size() > first + 1 ? double(parseNumber(words[first + 1].text, decimalSeparator()).value()) : lo;
        } catch (const CalcError &) {
            return fatal(QStringLiteral("expect %1: the bounds must be numbers").arg(words[1].text));
        }
        if (found == spreadFigures_.constEnd())
            fail(QStringLiteral("spread %1: not measured").arg(key));
        else if (!(found->first >= lo && found->second <= hi))
            fail(QStringLiteral("spread %1: expected %2...%3, found %4...%5")
                     .arg(key, words[first].text, words.value(first + 1, words[first]).text)
                     .arg(found->first)
                     .arg(found->second));
        return true;
    }

    bool expect(const QList<Word> &words)
    {
        if (words.size() >= 2 && !words[1].quoted && words[1].text == u"ratio")
            return expectRatio(words);
        if (words.size() >= 2 && !words[1].quoted &&
            (words[1].text == u"spread" || words[1].text == u"yield" || words[1].text == u"failed"))
            return expectSpread(words);
        if (words.size() >= 2 && !words[1].quoted && words[1].text == u"judgement") {
            // expect judgement KEY "PASS|FAIL|INFO": the last simulation's verdict on row KEY.
            if (words.size() != 4 || words[2].quoted || !words[3].quoted)
                return fatal(QStringLiteral("expect judgement takes a row name and a quoted verdict"));
            if (!simulated_)
                return fatal(QStringLiteral("expect judgement needs a simulation before it"));
            const auto found = verdicts_.constFind(words[2].text);
            if (found == verdicts_.constEnd())
                fail(QStringLiteral("no judged row %1").arg(words[2].text));
            else if (*found != words[3].text)
                fail(QStringLiteral("judgement %1: expected %2, found %3").arg(words[2].text, words[3].text, *found));
            return true;
        }
        if (words.size() >= 2 && !words[1].quoted && words[1].text == u"part") {
            // expect part "NAME" "OK|FAIL|UNKNOWN": the last `transistors`' verdict on a part.
            if (words.size() != 4 || !words[2].quoted || !words[3].quoted)
                return fatal(QStringLiteral("expect part takes a quoted name and a quoted verdict"));
            const auto found = partVerdicts_.constFind(words[2].text);
            if (found == partVerdicts_.constEnd())
                return fatal(QStringLiteral("expect part needs a transistors listing that names %1").arg(quote(words[2].text)));
            if (*found != words[3].text)
                fail(QStringLiteral("part %1: expected %2, found %3").arg(quote(words[2].text), words[3].text, *found));
            return true;
        }
        if (words.size() >= 2 && !words[1].quoted && words[1].text == u"working") {
            // expect working STEP "FORMULA" "SUBSTITUTED" "RESULT": a line of the step's working.
            if (words.size() != 6 || !words[3].quoted || !words[4].quoted || !words[5].quoted)
                return fatal(QStringLiteral("expect working takes a step number and three quoted texts"));
            const std::optional<QList<working::Line>> lines = workingOf(words[2]);
            if (!lines)
                return false;
            const QString wanted = QStringLiteral("working %1 %2 %3").arg(quote(words[3].text), quote(words[4].text),
                                                                           quote(words[5].text));
            QStringList found;
            for (const working::Line &line : *lines)
                found << workingText(line);
            if (!found.contains(wanted))
                fail(QStringLiteral("step %1 has no %2; it has:\n%3").arg(words[2].text, wanted, found.join(u'\n')));
            return true;
        }
        if (words.size() == 2 && !words[1].quoted && words[1].text == u"no-error") {
            if (lastError_)
                fail(QStringLiteral("expected no error, found error %1 %2")
                         .arg(quote(lastError_->title), quote(lastError_->text)));
            else if (!clicked_)
                fail(QStringLiteral("expected no error, but no button was clicked yet"));
            return true;
        }
        if (words.size() != 3 || !words[2].quoted)
            return fatal(QStringLiteral("expect takes a label or error and a quoted text, or no-error"));
        const QString &wanted = words[2].text;
        if (words[1].text == u"transistor" && !words[1].quoted) {
            StepWindow *window = calculator();
            if (!window)
                return false;
            if (chosenTransistor(window) != wanted)
                fail(QStringLiteral("transistor: expected %1, found %2").arg(quote(wanted), quote(chosenTransistor(window))));
            return true;
        }
        if (words[1].text == u"stale" && !words[1].quoted) {
            StepWindow *window = calculator();
            if (!window)
                return false;
            if (staleSteps(window) != wanted)
                fail(QStringLiteral("stale: expected %1, found %2").arg(quote(wanted), quote(staleSteps(window))));
            return true;
        }
        if (words[1].text == u"error") {
            if (!lastError_)
                fail(QStringLiteral("expected error %1, found no error box").arg(quote(wanted)));
            else if (lastError_->title != u"Korvant" || lastError_->text != wanted)
                fail(QStringLiteral("expected error \"Korvant\" %1, found error %2 %3")
                         .arg(quote(wanted), quote(lastError_->title), quote(lastError_->text)));
            return true;
        }
        const std::optional<QString> text = textOf(words[1].text);
        if (!text)
            return false;
        if (*text != wanted)
            fail(QStringLiteral("%1: expected %2, found %3").arg(words[1].text, quote(wanted), quote(*text)));
        return true;
    }

    // The text of a label or an input box of the current window.
    std::optional<QString> textOf(const QString &name)
    {
        if (current_)
            if (auto *edit = current_->findChild<QLineEdit *>(name))
                return edit->text();
        if (auto *label = control<QLabel>(name))
            return label->text();
        return std::nullopt;
    }

    QString path_;
    int line_ = 0;
    bool failed_ = false;
    bool clicked_ = false;
    const Windows *windows_ = nullptr;
    QWidget *current_ = nullptr;
    std::optional<ErrorBox> lastError_;
    QHash<QString, QString> ratios_; // the last simulation's ratio column, by row name
    QStringList judgements_; // the last simulation's rows as "print judgements" gives them
    QHash<QString, QString> partVerdicts_; // the last `transistors`: OK, FAIL or UNKNOWN by part
    QHash<QString, QString> verdicts_; // and their verdicts, PASS, FAIL or INFO, by row name
    bool simulated_ = false;
    QList<std::function<void(sim::SpreadSettings &)>> spreadChanges_; // the script's spread settings
    QHash<QString, std::pair<double, double>> spreadFigures_; // the last analysis: minimum and maximum by name
    QString spreadValues_; // computed, standard, own; empty: what the simulation takes
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: korvant-scenario SCRIPT...\n", stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        const int r = ScriptRun(QString::fromLocal8Bit(argv[i])).run();
        result = std::max(result, r);
    }
    return result;
}
