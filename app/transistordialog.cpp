#include "app/transistordialog.h"

#include "app/partsettings.h"
#include "core/numbers.h"
#include "core/sim/part.h"
#include "ui/messagebox.h"
#include "ui/placement.h"
#include "ui/stepwindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace korvant {

namespace {

// A cell that sorts by its number (a figure the data lack sorts last), or by its text.
class Cell : public QTableWidgetItem {
public:
    explicit Cell(const QString &text, double key = std::numeric_limits<double>::quiet_NaN()) : QTableWidgetItem(text)
    {
        setData(Qt::UserRole + 1, key);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        const double a = data(Qt::UserRole + 1).toDouble(), b = other.data(Qt::UserRole + 1).toDouble();
        if (std::isnan(a) && std::isnan(b))
            return text().localeAwareCompare(other.text()) < 0;
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(b);
        return a < b;
    }
};

// A figure from a secondary source is shown in italics, its source in the tip
// after `before`, the words the tip gives first.
Cell *figure(const catalogue::Transistor &t, const char *field, const std::optional<double> &v, QChar separator,
             const QString &before = {})
{
    if (!v)
        return new Cell(QStringLiteral("—"));
    auto *cell = new Cell(formatNumber(*v, separator), *v);
    if (const catalogue::Source *source = t.sourceOf(QString::fromLatin1(field))) {
        const QString tip = QStringLiteral("%1: %2").arg(catalogue::kindName(source->kind), source->ref);
        cell->setToolTip(plainToolTip(before.isEmpty() ? tip : before + u'\n' + tip));
        if (source->kind == catalogue::SourceKind::Secondary) {
            QFont font = cell->font();
            font.setItalic(true);
            cell->setFont(font);
        }
    } else if (!before.isEmpty()) {
        cell->setToolTip(plainToolTip(before));
    }
    return cell;
}

} // namespace

TransistorDialog::TransistorDialog(const catalogue::Catalogue &catalogue, const QList<choice::Requirement> &requirements,
                                   const QString &current, QWidget *parent, const diodes::Diode *baseDiode)
    : QDialog(parent), catalogue_(catalogue), requirements_(requirements)
{
    setObjectName(QStringLiteral("transistorDialog"));
    setWindowTitle(QStringLiteral("Подобрать транзистор"));
    const QChar sep = decimalSeparator();
    auto *layout = new QVBoxLayout(this);

    QStringList needs;
    for (const choice::Requirement &r : requirements)
        needs << choice::describe(r, sep);
    auto *about = new QLabel(needs.isEmpty()
                                 ? QStringLiteral("Требования появятся после шагов расчёта; пока список не проверен.")
                                 : QStringLiteral("Требования расчёта: %1.").arg(needs.join(QStringLiteral("; "))),
                             this);
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    layout->addWidget(about);

    auto *findRow = new QHBoxLayout;
    auto *findLabel = new QLabel(QStringLiteral("&Найти:"), this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("find"));
    find_->setPlaceholderText(QStringLiteral("кт361 или KT361"));
    findLabel->setBuddy(find_);
    findRow->addWidget(findLabel);
    findRow->addWidget(find_, 1);
    layout->addLayout(findRow);

    const QStringList headings{QStringLiteral("Тип"),        QStringLiteral("Структура"),  QStringLiteral("Материал"),
                               QStringLiteral("h21э min"),   QStringLiteral("fгр, МГц"),   QStringLiteral("Uкб max, В"),
                               QStringLiteral("Uкэ max, В"), QStringLiteral("Uэб max, В"), QStringLiteral("Iк max, мА"),
                               QStringLiteral("Требования")};
    table_ = new QTableWidget(int(catalogue.entries().size()), int(headings.size()), this);
    table_->setObjectName(QStringLiteral("transistors"));
    table_->setHorizontalHeaderLabels(headings);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->setTabKeyNavigation(false);
    int row = 0;
    // The requirements every part fails whose figure is known, with how many know it.
    QMap<choice::Need, int> failing, known;
    for (const catalogue::Transistor &t : catalogue.entries()) {
        const QList<choice::Verdict> verdicts = choice::check(t, requirements, sep, baseDiode);
        QStringList met, failed, unknown, why;
        for (const choice::Verdict &v : verdicts) {
            (v.met ? met : v.known ? failed : unknown) << choice::needName(v.need);
            if (!v.met)
                why << v.why;
            known[v.need] += v.known;
            failing[v.need] += v.known && !v.met;
        }
        auto *name = new Cell(t.name);
        name->setData(Qt::UserRole, row); // the entry's place in the catalogue
        table_->setItem(row, 0, name);
        table_->setItem(row, 1, new Cell(sim::conductionName(t.conduction == catalogue::Conduction::Npn)));
        table_->setItem(row, 2, new Cell(t.material == catalogue::Material::Silicon ? QStringLiteral("кремний")
                                                                                     : QStringLiteral("германий")));
        table_->setItem(row, 3, figure(t, "h21e_min", t.h21eMin, sep));
        table_->setItem(row, 4, figure(t, "f_MHz", choice::boundaryMHz(t), sep, choice::frequencyInWords(t, sep)));
        table_->setItem(row, 5, figure(t, "ukb_max_V", t.ukbMaxV, sep));
        table_->setItem(row, 6, figure(t, "uke_max_V", t.ukeMaxV, sep));
        table_->setItem(row, 7, figure(t, "ueb_max_V", t.uebMaxV, sep));
        table_->setItem(row, 8, figure(t, "ik_max_mA", t.ikMaxmA, sep)); // steady: the saturation current flows a half-period
        // Sorted by how many requirements fail, then by how many were not checked:
        // the parts that meet all come first.
        QStringList said;
        if (!failed.isEmpty())
            said << QStringLiteral("не выполнены: %1").arg(failed.join(QStringLiteral(", ")));
        if (!unknown.isEmpty())
            said << QStringLiteral("не проверено: %1").arg(unknown.join(QStringLiteral(", ")));
        auto *verdict = new Cell(requirements.isEmpty() ? QStringLiteral("—")
                                 : said.isEmpty()       ? QStringLiteral("выполнены все")
                                                        : said.join(QStringLiteral("; ")),
                                 double(failed.size() * 100 + unknown.size()));
        verdict->setToolTip(plainToolTip(why.join(u'\n')));
        verdict->setData(Qt::UserRole, QStringList{met.join(QStringLiteral(", ")), why.join(u'\n')});
        table_->setItem(row, 9, verdict);
        if (t.name == current)
            table_->selectRow(row);
        ++row;
    }
    // The parts that meet most requirements first, in the catalogue's order among equals.
    table_->sortItems(9, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSortIndicator(9, Qt::AscendingOrder);
    if (!chosen())
        table_->selectRow(0);
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 3);

    auto *legend = new QLabel(QStringLiteral("Курсивом — величины из вторичных источников (веб-страница, магазин, "
                                             "перевод); источник каждой величины — в подсказке к ней."),
                              this);
    legend->setTextFormat(Qt::PlainText);
    legend->setWordWrap(true);
    layout->addWidget(legend);

    // Where every part whose figure is known fails a requirement, say what would help.
    QStringList advice;
    for (const choice::Requirement &r : requirements)
        if (known.value(r.need) > 0 && failing.value(r.need) == known.value(r.need))
            if (const QString what = choice::remedy(r.need); !what.isEmpty())
                advice << QStringLiteral("Требование «%1» не выполняет ни один транзистор каталога. %2")
                              .arg(choice::describe(r, sep), what);
    advice_ = new QLabel(advice.join(u'\n'), this);
    advice_->setObjectName(QStringLiteral("advice"));
    advice_->setTextFormat(Qt::PlainText);
    advice_->setWordWrap(true);
    advice_->setVisible(!advice.isEmpty());
    layout->addWidget(advice_);
    // The remedy for the reverse voltage is a circuit option: offered right
    // here whenever it would let a part pass, not only when none does.
    const bool reverseFails = failing.value(choice::Need::ReverseUeb) > 0;
    if (reverseFails && !baseDiode && diodes::baseDiode()) {
        auto *remedy = new QPushButton(
            QStringLiteral("Включить диод в цепи базы (%1)").arg(diodes::baseDiode()->name), this);
        remedy->setObjectName(QStringLiteral("enableBaseDiode"));
        connect(remedy, &QPushButton::clicked, this, [this] { done(kBaseDiodeWanted); });
        layout->addWidget(remedy, 0, Qt::AlignLeft);
    }

    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setTextFormat(Qt::PlainText);
    details_->setWordWrap(true);
    details_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A part's details may run to many lines: they take two fifths of the
    // height the list and they share, and scroll there, rather than push the
    // list or the buttons off a small screen.
    auto *detailsArea = new QScrollArea(this);
    detailsArea->setObjectName(QStringLiteral("detailsArea"));
    detailsArea->setWidgetResizable(true);
    detailsArea->setFrameShape(QFrame::NoFrame);
    detailsArea->setWidget(details_);
    detailsArea->setMinimumHeight(details_->fontMetrics().lineSpacing() * 4);
    detailsArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    layout->addWidget(detailsArea, 2);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (chosen())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemDoubleClicked, this, [this] {
        if (chosen())
            accept();
    });
    connect(find_, &QLineEdit::textChanged, this, &TransistorDialog::filter);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &TransistorDialog::showDetails);
    showDetails();
    resize(table_->horizontalHeader()->length() + 60, 560);
    fitDialog(this);
}

int TransistorDialog::selectedRow() const
{
    const QList<QTableWidgetItem *> selected = table_->selectedItems();
    return selected.isEmpty() || table_->isRowHidden(selected.first()->row()) ? -1 : selected.first()->row();
}

const catalogue::Transistor *TransistorDialog::chosen() const
{
    const int row = selectedRow();
    return row < 0 ? nullptr : &catalogue_.entries()[table_->item(row, 0)->data(Qt::UserRole).toInt()];
}

void TransistorDialog::filter(const QString &typed)
{
    QSet<QString> found;
    const catalogue::Found lookup = catalogue_.lookup(typed);
    findNote_ = lookup.note;
    for (const catalogue::Transistor *t : lookup.parts)
        found.insert(t->name);
    const bool all = typed.trimmed().isEmpty();
    int first = -1;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const bool shown = all || found.contains(table_->item(r, 0)->text());
        table_->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    if (!chosen() && first >= 0)
        table_->selectRow(first);
    showDetails();
}

void TransistorDialog::showDetails()
{
    const catalogue::Transistor *t = chosen();
    if (!t) {
        details_->setText(find_->text().trimmed().isEmpty() ? QStringLiteral("Выберите транзистор в списке.")
                                                            : QStringLiteral("Транзистора с таким названием в каталоге нет."));
        return;
    }
    const QStringList verdict = table_->item(selectedRow(), 9)->data(Qt::UserRole).toStringList();
    QString text = findNote_.isEmpty() ? QString() : findNote_ + QStringLiteral(".\n");
    text += t->name + QStringLiteral(": ");
    if (requirements_.isEmpty())
        text += QStringLiteral("требования пока не вычислены.");
    else if (verdict.value(1).isEmpty())
        text += QStringLiteral("выполнены все требования (%1).").arg(verdict.value(0));
    else
        text += (verdict.value(0).isEmpty() ? QString() : QStringLiteral("выполнены: %1. ").arg(verdict.value(0))) +
                QStringLiteral("Остальные требования:\n") + verdict.value(1);
    const QStringList figures = choice::figuresInWords(*t, decimalSeparator());
    text += figures.isEmpty() ? QStringLiteral("\nДанных в каталоге нет.") : QStringLiteral("\nДанные:\n") + figures.join(u'\n');
    if (!t->note.isEmpty())
        text += QStringLiteral("\nПримечание: ") + t->note;
    details_->setText(text);
}

const catalogue::Transistor *TransistorDialog::choose(StepWindow *window)
{
    QString error;
    const catalogue::Catalogue *catalogue = sim::shippedCatalogue(&error);
    if (!catalogue) {
        showErrorBox(window, QStringLiteral("Каталог транзисторов не прочитан: %1.").arg(error));
        return nullptr;
    }
    const auto stored = [window](const char *name) -> std::optional<double> {
        if (const Stored *v = window->storedValue(QString::fromLatin1(name)))
            return v->value();
        return std::nullopt;
    };
    for (;;) {
        TransistorDialog dialog(*catalogue, choice::requirementsOf(window->objectName(), stored),
                                window->property("transistor").toString(), window,
                                partsettings::baseDiode(window) ? diodes::baseDiode() : nullptr);
        const int result = dialog.exec();
        if (result == kBaseDiodeWanted) {
            partsettings::setBaseDiode(window, true);
            continue;
        }
        if (result != QDialog::Accepted)
            return nullptr;
        return dialog.chosen();
    }
}

} // namespace korvant
