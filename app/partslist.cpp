#include "app/partslist.h"

#include "app/document.h"
#include "app/partsettings.h"
#include "app/simmenu.h"
#include "core/files.h"
#include "core/keptresults.h"
#include "ui/picker.h"
#include "ui/placement.h"
#include "ui/stepwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvant::partslist {

namespace {

using sim::parts::Part;
using sim::parts::Type;

enum Column { Ref, Value, Computed, Name, Count, Note, Columns };

class ListDialog : public QDialog {
public:
    explicit ListDialog(StepWindow *window) : QDialog(window), window_(window)
    {
        setObjectName(QStringLiteral("partsDialog"));
        setWindowTitle(QStringLiteral("Перечень элементов — %1").arg(window->caption()));
        hint_ = new QLabel;
        hint_->setTextFormat(Qt::PlainText);
        hint_->setWordWrap(true);
        table_ = new QTableWidget(0, Columns);
        table_->setObjectName(QStringLiteral("parts"));
        table_->setHorizontalHeaderLabels({QStringLiteral("Поз. обозн."), QStringLiteral("Номинал"),
                                           QStringLiteral("По расчёту"), QStringLiteral("Наименование"),
                                           QStringLiteral("Кол."), QStringLiteral("Примечание")});
        table_->verticalHeader()->hide();
        // The note takes the width left and wraps there, its rows as high as it needs.
        table_->horizontalHeader()->setSectionResizeMode(Note, QHeaderView::Stretch);
        table_->setWordWrap(true);
        connect(table_->horizontalHeader(), &QHeaderView::sectionResized, table_, &QTableView::resizeRowsToContents);
        table_->viewport()->installEventFilter(this); // and when the table's width changes
        table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
        connect(table_, &QTableWidget::itemChanged, this, &ListDialog::valueEdited);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        QPushButton *copy = buttons->addButton(QStringLiteral("&Копировать"), QDialogButtonBox::ActionRole);
        QPushButton *csv = buttons->addButton(QStringLiteral("Сохранить &CSV…"), QDialogButtonBox::ActionRole);
        connect(copy, &QPushButton::clicked, this, [this] {
            if (list_)
                QGuiApplication::clipboard()->setText(sim::parts::asText(*list_));
        });
        connect(csv, &QPushButton::clicked, this, &ListDialog::saveCsv);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(hint_);
        layout->addWidget(table_, 1);
        layout->addWidget(buttons);
        resize(980, 560);
        fitDialog(this);
        refresh();
    }

    void refresh()
    {
        const Listing listing = listOf(window_);
        list_ = listing.list;
        filling_ = true;
        table_->setRowCount(0);
        if (!list_) {
            hint_->setText(listing.problem);
            filling_ = false;
            return;
        }
        hint_->setText(QStringLiteral("Резисторы: ряд %1, конденсаторы: ряд %2. Мощности и напряжения — %3. Номинал можно "
                                      "изменить: дважды щёлкните его или нажмите F2 (пустое поле: снова стандартное "
                                      "значение).")
                           .arg(eseries::name(partsettings::resistors(window_)),
                                eseries::name(partsettings::capacitors(window_)),
                                listing.ratings));
        const QChar sep = decimalSeparator();
        for (const Part &p : list_->parts) {
            const int row = table_->rowCount();
            table_->insertRow(row);
            const bool valued = p.type == Type::Resistor || p.type == Type::Capacitor;
            const QStringList texts = {p.designators(),
                                       valued ? sim::parts::valueText(p.value, p.type, sep) : QString(),
                                       sim::parts::computedText(p.computed, p.type, sep),
                                       p.name,
                                       QString::number(p.count()),
                                       p.note};
            for (int c = 0; c < Columns; ++c) {
                auto *item = new QTableWidgetItem(texts[c]);
                if (c != Value || !valued)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setData(Qt::UserRole, p.refs.constFirst());
                table_->setItem(row, c, item);
            }
        }
        for (int c = 0; c < Note; ++c) // the note's width is what is left
            table_->resizeColumnToContents(c);
        table_->resizeRowsToContents();
        filling_ = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == table_->viewport() && event->type() == QEvent::Resize) // after the header has stretched the note
            QMetaObject::invokeMethod(table_, &QTableView::resizeRowsToContents, Qt::QueuedConnection);
        return QDialog::eventFilter(watched, event);
    }

private:
    void valueEdited(QTableWidgetItem *item)
    {
        if (filling_ || item->column() != Value)
            return;
        const QString ref = item->data(Qt::UserRole).toString(), typed = item->text();
        // From a cell's editor the text comes while the view still holds the
        // editor: the list is made anew once the view has closed it.
        if (table_->indexWidget(table_->model()->index(item->row(), item->column())))
            QMetaObject::invokeMethod(this, [this, ref, typed] { takeValue(ref, typed); }, Qt::QueuedConnection);
        else
            takeValue(ref, typed);
    }

    void takeValue(const QString &ref, const QString &typed)
    {
        const QString error = setValue(window_, ref, typed);
        if (!error.isEmpty())
            showErrorBox(this, error);
        refresh();
        if (error.isEmpty())
            return;
        // What was typed comes back in the box to be put right; Esc leaves the value as it was.
        for (int row = 0; row < table_->rowCount(); ++row) {
            QTableWidgetItem *value = table_->item(row, Value);
            if (value->data(Qt::UserRole).toString() != ref)
                continue;
            table_->setCurrentItem(value);
            table_->editItem(value);
            if (auto *editor = qobject_cast<QLineEdit *>(table_->indexWidget(table_->model()->index(row, Value))))
                editor->setText(typed);
        }
    }

    void saveCsv()
    {
        if (!list_)
            return;
        const Document *document = Document::of(window_);
        const QString file = document ? document->filePath() : QString();
        const QString base = file.isEmpty() ? QString::fromLatin1(sim::circuitFor(window_->objectName())->name)
                                            : QFileInfo(file).completeBaseName();
        QFileDialog dialog(this, QStringLiteral("Сохранить перечень элементов"),
                           QDir(exportFolder(file)).filePath(base + QStringLiteral("-перечень.csv")),
                           QStringLiteral("Таблица CSV (*.csv);;Все файлы (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().constFirst();
        const QString error = saveAtomically(path, sim::parts::asCsv(*list_).toUtf8());
        if (!error.isEmpty())
            showErrorBox(this, QStringLiteral("Перечень не сохранён в %1: %2")
                                   .arg(quotedFromFile(QFileInfo(path).fileName()), error));
    }

    StepWindow *window_;
    QLabel *hint_;
    QTableWidget *table_;
    std::optional<sim::parts::List> list_;
    bool filling_ = false;
};

void showDialog(StepWindow *window)
{
    ListDialog dialog(window);
    dialog.exec();
}

void addSeriesMenu(StepWindow *window, QMenu *menu, Type type)
{
    QMenu *sub = menu->addMenu(type == Type::Resistor ? QStringLiteral("Ряд номиналов &резисторов")
                                                      : QStringLiteral("Ряд номиналов &конденсаторов"));
    sub->setObjectName(type == Type::Resistor ? QStringLiteral("resistorSeriesMenu")
                                              : QStringLiteral("capacitorSeriesMenu"));
    auto *group = new QActionGroup(sub);
    // Each series by a digit of its name that no other takes.
    const QHash<QString, QString> keyed{{"E6", "E&6"},   {"E12", "E1&2"}, {"E24", "E2&4"},
                                        {"E48", "E4&8"}, {"E96", "E&96"}, {"E192", "E&192"}};
    for (eseries::Series s : eseries::kAll) {
        QAction *a = sub->addAction(QStringLiteral("%1 (±%2 %)").arg(keyed.value(eseries::name(s), eseries::name(s)),
                                                                      formatNumber(eseries::tolerance(s), decimalSeparator())));
        a->setCheckable(true);
        a->setData(eseries::name(s));
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, window,
                         [window, type, s] { partsettings::setSeries(window, type, s, true); });
    }
    // The mark follows the window's series, whoever set it.
    QObject::connect(sub, &QMenu::aboutToShow, window, [window, sub, type] {
        const eseries::Series now = type == Type::Resistor ? partsettings::resistors(window)
                                                           : partsettings::capacitors(window);
        for (QAction *a : sub->actions())
            a->setChecked(a->data().toString() == eseries::name(now));
    });
}

} // namespace

Listing listOf(StepWindow *window)
{
    const sim::Circuit *circuit = sim::circuitFor(window->objectName());
    if (!circuit)
        return {std::nullopt, QStringLiteral("У этой схемы нет перечня элементов.")};
    const sim::Sources sources = sim::sourcesOf(window);
    sim::Extraction e = sim::extract(*circuit, sources);
    if (!e.design)
        return {std::nullopt, e.problem.replace(QStringLiteral("Схему пока нельзя моделировать."),
                                                QStringLiteral("Перечень элементов пока не составить."))};
    partsettings::applyBaseDiode(window, *e.design);
    // Rated by the last simulation where there was one, of this design.
    sim::parts::Stresses stresses;
    const std::optional<kept::Simulation> simulated = kept::simulationOf(window);
    const bool ofThisDesign = simulated && sim::reportedForThisDesign(window, "simulatedDesign");
    if (ofThisDesign)
        stresses = {simulated->stresses, simulated->rms};
    Listing listing{sim::parts::build(*circuit, *e.design, sources, partsettings::settingsOf(window), stresses), QString(), {}};
    listing.ratings = listing.list->simulated ? QStringLiteral("по последнему моделированию (мощность — средняя за период)")
                      : simulated ? QStringLiteral("по напряжению питания (моделирование выполнено до последних "
                                                   "изменений схемы, повторите его)")
                                  : QStringLiteral("по напряжению питания (схема ещё не моделировалась)");
    return listing;
}

QString setValue(StepWindow *window, const QString &ref, const QString &text)
{
    const Listing listing = listOf(window);
    if (!listing.list)
        return listing.problem;
    const Part *part = sim::parts::find(*listing.list, ref);
    if (!part)
        return QStringLiteral("В перечне нет элемента %1.").arg(quotedFromFile(ref));
    if (part->quantities.isEmpty())
        return QStringLiteral("Номинал элемента %1 не задаётся.").arg(quotedFromFile(ref));
    // A row of several quantities stands for one part: it takes the value for all of them.
    const auto setOwn = [&](std::optional<double> value) {
        for (const QString &quantity : part->quantities)
            partsettings::setOwnValue(window, quantity, value);
    };
    if (text.trimmed().isEmpty()) {
        setOwn(std::nullopt);
        return QString();
    }
    const std::optional<double> value = sim::parts::parseValue(text, part->type, decimalSeparator());
    if (!value)
        return part->type == Type::Resistor
                   ? QStringLiteral("Номинал %1 не прочитан: %2. Пример: «24 кОм», «510 Ом», «4,7к».")
                         .arg(part->designators(), quotedFromFile(text))
                   : QStringLiteral("Номинал %1 не прочитан: %2. Пример: «560 пФ», «3,3 нФ», «0,1 мкФ».")
                         .arg(part->designators(), quotedFromFile(text));
    if (const QString problem = sim::parts::implausible(*value, part->type, decimalSeparator()); !problem.isEmpty())
        return QStringLiteral("Номинал %1 не принят: %2 — %3.").arg(part->designators(), quotedFromFile(text), problem);
    setOwn(value);
    return QString();
}

void addToReport(StepWindow &window, report::Report &report)
{
    const Listing listing = listOf(&window);
    if (!listing.list)
        return;
    report.parts = sim::parts::rows(*listing.list);
    report.partsText = sim::parts::asText(*listing.list);
}

void addMenus(StepWindow *window)
{
    if (!sim::circuitFor(window->objectName()))
        return;
    QMenu *file = window->fileMenu();
    QAction *close = file->findChild<QAction *>(QStringLiteral("actionClose"));
    auto *list = new QAction(QStringLiteral("Пере&чень элементов…"), file);
    list->setObjectName(QStringLiteral("actionPartList"));
    QObject::connect(list, &QAction::triggered, window, [window] { runGuarded(window, [&] { showDialog(window); }); });
    file->insertAction(close, list);
    file->insertSeparator(close);

    // The standard values around what the step above computed, at each «Примем» box of a part.
    const sim::Circuit *circuit = sim::circuitFor(window->objectName());
    for (const sim::parts::Offer &offer : sim::parts::offers(*circuit, sim::sourcesOf(window))) {
        const QString box = QString::fromLatin1(offer.box);
        picker::attach(
            window->controls().edit(offer.box),
            [window, circuit, box] {
                QList<picker::Choice> choices;
                for (const sim::parts::Offer &now : sim::parts::offers(*circuit, sim::sourcesOf(window))) {
                    if (box != QLatin1StringView(now.box))
                        continue;
                    const eseries::Series series = now.type == Type::Capacitor ? partsettings::capacitors(window)
                                                                               : partsettings::resistors(window);
                    for (const sim::parts::Entry &e : sim::parts::entries(now, series, decimalSeparator()))
                        choices << picker::Choice{e.label, e.text};
                }
                return choices;
            },
            QStringLiteral("Нет значений: шаг выше ещё не выполнен"));
    }

    QMenu *check = window->checkMenu();
    check->addSeparator();
    addSeriesMenu(window, check, Type::Resistor);
    addSeriesMenu(window, check, Type::Capacitor);
}

} // namespace korvant::partslist
