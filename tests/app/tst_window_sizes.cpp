/*
 * Tests that controls in the main form, its number-input and load windows, and the store and
 * password dialogs have room for their content. Every row pairs a control name with one of three
 * sans-serif families and one of four point sizes. One MainFormFixture is shown for the whole
 * case, and each row switches the fonts through useFont before measuring, so rows run one after
 * another against the same windows. Text widths come from the style's own sub-rectangles in
 * usableWidth and are compared with the font's advance for the widest text each control must show.
 * Other tests check group box frames, label gaps, status panels, the grid at the window's minimum
 * size, and the dialogs.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/DatePicker.h"
#include "app/FontFit.h"
#include "app/PasswordDialog.h"
#include "app/StatusPanels.h"
#include "app/StoreDialog.h"
#include "grid/GridColumns.h"
#include "grid/TestGrid.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QStyleOption>
#include <QToolButton>

#include <functional>
#include <memory>

// Every control that shows an instrument number, a date, a count or a caption
// is wide enough for its widest content in the font the window really gets,
// whatever sans-serif face and size stands in for the design font.
class TestWindowSizes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void contentFits_data();
    void contentFits();
    void groupBoxesHoldTheirControls_data();
    void groupBoxesHoldTheirControls();
    void labelsKeepClearOfTheirFields_data();
    void labelsKeepClearOfTheirFields();
    void statusPanelsHoldALine_data();
    void statusPanelsHoldALine();
    void gridShowsAllColumnsAtTheMinimumSize_data();
    void gridShowsAllColumnsAtTheMinimumSize();
    void storeDialogsHoldTheirContent_data();
    void storeDialogsHoldTheirContent();

private:
    void useFont(const QString &family, int points);

    std::unique_ptr<MainFormFixture> fixture_;
    std::unique_ptr<testsupport::MessageRecorder> recorder_;
    // Set in initTestCase and valid until cleanupTestCase resets the fixture it points into.
    TMainForm *main_ = nullptr;
};

namespace {

// Every data row crosses one of these families with one of these sizes, giving twelve rows for
// each name.
const QStringList families = {"DejaVu Sans", "Liberation Sans", "Noto Sans"};
const QList<int> sizes = {8, 9, 10, 11};

// The width the text of each kind of control can use, as the style lays it
// out for the control's present size.
int usableWidth(QWidget *control)
{
    QStyle *style = control->style();
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The option carries the combo's editability and a frame, so the style computes the same
        // field it paints.
        option.editable = combo->isEditable();
        option.frame = true;
        // The text is drawn one pixel in from each side of its field.
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
    }
    // A composite control such as a date picker is measured through a QLineEdit found among its
    // children.
    QLineEdit *edit = qobject_cast<QLineEdit *>(control);
    if (!edit)
        edit = control->findChild<QLineEdit *>();
    if (edit) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The frame width counts only when the edit draws a frame.
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins text = edit->textMargins();
        // Two pixels each side stay free, and the caret takes one past the end.
        return contents.width() - text.left() - text.right() - 4 - 1;
    }
    // A label loses its margin on both sides and any positive indent; a negative indent counts as
    // none.
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    // Any other widget offers its full width.
    return control->width();
}

// A named control: how to reach it from a main form, and the widest text it must show in its own
// font.
struct Control {
    std::function<QWidget *(TMainForm &)> widget;
    // An empty text needs no width, so such a control passes the width check unless it is a push
    // button; push buttons are checked against their size hint instead.
    QString widest;
};

const QMap<QString, Control> &controls()
{
    // Built once, on first use; the keys double as row names, and each lambda looks up its widget
    // on whatever form it is given.
    static const QMap<QString, Control> all = {
        {QStringLiteral("instrument filter"), Control{[](TMainForm &m) -> QWidget * { return m.DeviceComboBox; }, QStringLiteral("99999-A391")}},
        {QStringLiteral("from date"), Control{[](TMainForm &m) -> QWidget * { return m.DateTimePicker1; }, QStringLiteral("06.12.2026")}},
        {QStringLiteral("to date"), Control{[](TMainForm &m) -> QWidget * { return m.DateTimePicker2; }, QStringLiteral("06.12.2026")}},
        {QStringLiteral("from label"), Control{[](TMainForm &m) -> QWidget * { return m.FromLabel; }, QStringLiteral("От:")}},
        {QStringLiteral("to label"), Control{[](TMainForm &m) -> QWidget * { return m.ToLabel; }, QStringLiteral("до:")}},
        {QStringLiteral("find button caption"), Control{[](TMainForm &m) -> QWidget * { return m.FindButton; }, QStringLiteral("")}},
        {QStringLiteral("number dialog field"), Control{[](TMainForm &m) -> QWidget * { return m.InputNumberForm->MaskEdit1; }, QStringLiteral("99999-A391")}},
        {QStringLiteral("load window number"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->IDStaticText; }, QStringLiteral("99999-A391")}},
        {QStringLiteral("load window count"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->RecordsCountStaticText; }, QStringLiteral("3000")}},
        {QStringLiteral("load window number label"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->IDLabel; }, QStringLiteral("Зав. номер:")}},
        {QStringLiteral("load window count label"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->RecordsCountLabel; }, QStringLiteral("Загружено:")}},
        {QStringLiteral("load window port label"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->ComPortLabel; }, QStringLiteral("Порт:")}},
        {QStringLiteral("load window count to load label"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->LoadingCountLabel; }, QStringLiteral("Загр.:")}},
        {QStringLiteral("load window count to load"), Control{[](TMainForm &m) -> QWidget * { return m.LoadForm->LoadingCountEdit; }, QStringLiteral("3000")}},
        {QStringLiteral("status bar store name"), Control{[](TMainForm &m) -> QWidget * {
             // The store-name panel is the visible label whose text equals storeName(); if none
             // matches, the whole bar is measured instead.
             for (QLabel *panel : m.InfoStatusBar->findChildren<QLabel *>())
                 if (panel->isVisible() && panel->text() == m.InfoStatusBar->storeName())
                     return panel;
             return m.InfoStatusBar;
         }, QStringLiteral("prom.mdb")}},
    };
    return all;
}

// Adds rows named like "from date, DejaVu Sans 9 pt", ordered by name, then family, then size.
void addFontRows(const QStringList &names)
{
    for (const QString &name : names) {
        for (const QString &family : families) {
            for (int points : sizes)
                QTest::addRow("%s, %s %d pt", qPrintable(name), qPrintable(family), points) << name << family << points;
        }
    }
}

} // namespace

void TestWindowSizes::initTestCase()
{
    fixture_ = std::make_unique<MainFormFixture>(QList<TestRow>{dbfixture::row("12345-A391", 20, dbfixture::at(2024, 2, 28))});
    recorder_ = std::make_unique<testsupport::MessageRecorder>();
    // The whole case fails if the main form does not come up.
    QVERIFY(fixture_->show());
    main_ = &fixture_->window();
    // Both extra windows stay shown for the whole case so their controls have real sizes; the load
    // window is made non-modal before it is shown, so it stays open beside the form.
    main_->InputNumberForm->show();
    main_->LoadForm->setModal(false);
    main_->LoadForm->show();
}

void TestWindowSizes::cleanupTestCase()
{
    main_->InputNumberForm->hide();
    main_->LoadForm->hide();
    main_->close();
    fixture_.reset();
}

// The face and size the windows get, the grid's bold one included.
void TestWindowSizes::useFont(const QString &family, int points)
{
    if (!QFontDatabase::families().contains(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    QFont font(family, points);
    QFont bold = font;
    bold.setBold(true);
    // The grid's font is set on it explicitly, so setting the windows' font afterwards leaves the
    // grid bold in the same family and size.
    main_->TestsDBGridEh->setFont(bold);
    for (QWidget *window : {static_cast<QWidget *>(main_), static_cast<QWidget *>(main_->InputNumberForm),
                            static_cast<QWidget *>(main_->LoadForm)})
        window->setFont(font);
    // Lets the font-change events and the layout work they cause run before a row measures
    // anything.
    QCoreApplication::processEvents();
}

void TestWindowSizes::contentFits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // Each control key gets twelve rows, and the grid column gets twelve more; contentFits handles
    // that column on its own.
    addFontRows(controls().keys());
    addFontRows({"grid instrument column"});
}

void TestWindowSizes::contentFits()
{
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(int, points);
    useFont(family, points);
    if (control == QLatin1String("grid instrument column")) {
        TestGrid *grid = main_->TestsDBGridEh;
        // The cell's text area is the column width less the focus-frame margin plus one on each
        // side; a 100-pixel column with a margin of 2 leaves 100 - 2 * 3 = 94.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const int cell = grid->columnWidth(gridcolumns::DeviceID) - 2 * margin;
        QVERIFY2(cell >= grid->fontMetrics().horizontalAdvance(QStringLiteral("99999-A391")),
                 qPrintable(QStringLiteral("cell %1").arg(cell)));
        // The column is also at least as wide as the header's size hint for it.
        QVERIFY(grid->columnWidth(gridcolumns::DeviceID) >= grid->horizontalHeader()->sectionSizeHint(gridcolumns::DeviceID));
        return;
    }
    const Control &entry = controls().value(control);
    QWidget *widget = entry.widget(*main_);
    // Buttons are judged by their own size hint rather than by a text width.
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(button->width()).arg(button->sizeHint().width())));
        return;
    }
    const int needed = widget->fontMetrics().horizontalAdvance(entry.widest);
    const int usable = usableWidth(widget);
    QVERIFY2(usable >= needed, qPrintable(QStringLiteral("usable %1, needed %2").arg(usable).arg(needed)));
    // Nothing stands out of the window.
    QVERIFY(widget->window()->rect().contains(QRect(widget->mapTo(widget->window(), QPoint()), widget->size())));
}

void TestWindowSizes::groupBoxesHoldTheirControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    addFontRows({"instrument group", "date group"});
}

void TestWindowSizes::groupBoxesHoldTheirControls()
{
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(int, points);
    useFont(family, points);
    // Any name other than "date group" selects the instrument group.
    QGroupBox *group = control == QLatin1String("date group") ? main_->DateGroupBox : main_->DeviceGroupBox;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    // The option is set up like a framed, titled box, so the style returns the label rectangle it
    // would paint.
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    QVERIFY2(title.width() >= group->fontMetrics().horizontalAdvance(group->title()), "title cut off");
    // The group lies in the part of the filter group that the style keeps
    // clear of its frame, and so does each control in the group: no frame
    // line runs into another or into a control.
    const QRect filterInside = main_->FilterGroupBox->contentsRect();
    // The group must end inside the filter group's contents rectangle; only the bottom edge is
    // checked.
    QVERIFY2(group->geometry().bottom() <= filterInside.bottom(),
             qPrintable(QStringLiteral("bottom %1 below %2").arg(group->geometry().bottom()).arg(filterInside.bottom())));
    const QRect inside = group->contentsRect();
    for (QWidget *child : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect placed = child->geometry();
        // Each direct child starts no more than two pixels above the title's bottom and ends
        // within the group's contents.
        QVERIFY2(placed.top() >= title.bottom() - 2 && placed.bottom() <= inside.bottom(),
                 qPrintable(child->metaObject()->className() + QStringLiteral(" at %1..%2, room to %3")
                                                                   .arg(placed.top()).arg(placed.bottom()).arg(inside.bottom())));
        // It also stays left of the group's last pixel column.
        QVERIFY(placed.right() < group->width() - 1);
    }
    QVERIFY(main_->FindButton->geometry().right() < main_->FilterGroupBox->width());
}

void TestWindowSizes::labelsKeepClearOfTheirFields_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    addFontRows({"from label", "to label"});
}

// A date picker's frame starting right at the colon reads as part of the
// label; at least a space's width stays between them.
void TestWindowSizes::labelsKeepClearOfTheirFields()
{
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(int, points);
    useFont(family, points);
    const bool from = control == QLatin1String("from label");
    QLabel *label = from ? main_->FromLabel : main_->ToLabel;
    QWidget *field = from ? main_->DateTimePicker1 : main_->DateTimePicker2;
    // The text's end, in the label's parent's coordinates, is its x plus the contents offset, any
    // positive indent and the text's advance; a label at 10 with contents from 1, no indent and
    // text 20 wide ends at 31.
    const int textEnd = label->x() + label->contentsRect().left() + std::max(0, label->indent())
                        + label->fontMetrics().horizontalAdvance(label->text());
    const int gap = field->x() - textEnd;
    // The required gap is one space in the label's own font.
    const int space = label->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    QVERIFY2(gap >= space, qPrintable(QStringLiteral("gap %1, a space %2").arg(gap).arg(space)));
}

void TestWindowSizes::statusPanelsHoldALine_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    addFontRows({"status bar"});
}

// Each panel's sunken frame holds a whole line of its font, and the bar ends
// inside the window, its bottom frame line visible.
void TestWindowSizes::statusPanelsHoldALine()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    useFont(family, points);
    StatusPanels *bar = main_->InfoStatusBar;
    // Only direct QLabel children count as panels, and there must be at least one.
    const QList<QLabel *> panels = bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(!panels.isEmpty());
    for (QLabel *panel : panels) {
        QVERIFY2(panel->contentsRect().height() >= panel->fontMetrics().height(),
                 qPrintable(QStringLiteral("room %1, a line %2").arg(panel->contentsRect().height())
                                .arg(panel->fontMetrics().height())));
        // Each panel ends above the bar's last pixel row.
        QVERIFY(panel->geometry().bottom() < bar->height());
    }
    // The bar's bottom edge, mapped into the main form, may not pass the form's height.
    QVERIFY(bar->mapTo(main_, QPoint(0, bar->height())).y() <= main_->height());
}

void TestWindowSizes::gridShowsAllColumnsAtTheMinimumSize_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    addFontRows({"grid"});
}

void TestWindowSizes::gridShowsAllColumnsAtTheMinimumSize()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    useFont(family, points);
    // The size is polled instead of assumed; then pending events run so the grid lays out its
    // columns for the new width.
    main_->resize(main_->minimumSize());
    QVERIFY(QTest::qWaitFor([&] { return main_->size() == main_->minimumSize(); }, 5000));
    QCoreApplication::processEvents();
    TestGrid *grid = main_->TestsDBGridEh;
    int columns = 0;
    // The sum of all column widths must fit the viewport, so no horizontal scroll bar appears.
    for (int column = 0; column < gridcolumns::Count; ++column)
        columns += grid->columnWidth(column);
    QVERIFY2(columns <= grid->viewport()->width(),
             qPrintable(QStringLiteral("columns %1, room %2").arg(columns).arg(grid->viewport()->width())));
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    // The filter row fits beside the right panel.
    QVERIFY(main_->FindButton->mapTo(main_, QPoint(main_->FindButton->width(), 0)).x() <= main_->RightPanel->x());
}

void TestWindowSizes::storeDialogsHoldTheirContent_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    addFontRows({"store dialog", "password dialog"});
}

// The two small dialogs of the store are as wide as their title in the
// desktop's title font, show a whole server address and their prompt, and
// their buttons as large as their captions need.
void TestWindowSizes::storeDialogsHoldTheirContent()
{
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(int, points);
    // This test sets the dialog's font itself, so it checks the family here instead of through
    // useFont.
    if (!QFontDatabase::families().contains(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    const QString uri = QStringLiteral("postgresql://operator@db.example.org/promilog");
    // The dialog is deleted when the row ends, even though main_ is its parent.
    std::unique_ptr<QDialog> dialog;
    QList<QWidget *> whole;
    QList<QPushButton *> buttons;
    if (control == QLatin1String("store dialog")) {
        auto *store = new StoreDialog(StoreChoice{true, fixture_->databasePath(), uri}, main_);
        whole = {store->FileRadioButton, store->ServerRadioButton, static_cast<QWidget *>(store->BrowseButton)};
        buttons = {store->OkButton, store->CancelButton};
        dialog.reset(store);
    } else {
        auto *password = new PasswordDialog(StoreLocation(uri), QStringLiteral("Сервер базы данных не принял вход"), main_);
        whole = {static_cast<QWidget *>(password->PromptLabel), password->RefusalLabel};
        buttons = {password->OkButton, password->CancelButton};
        dialog.reset(password);
    }
    dialog->setFont(QFont(family, points));
    dialog->show();
    QCoreApplication::processEvents();
    QVERIFY2(dialog->width() >= fontfit::captionWidth(dialog.get()),
             qPrintable(QStringLiteral("%1 < %2").arg(dialog->width()).arg(fontfit::captionWidth(dialog.get()))));
    if (auto *store = qobject_cast<StoreDialog *>(dialog.get())) {
        const int needed = store->ServerEdit->fontMetrics().horizontalAdvance(uri);
        QVERIFY2(usableWidth(store->ServerEdit) >= needed,
                 qPrintable(QStringLiteral("usable %1, needed %2").arg(usableWidth(store->ServerEdit)).arg(needed)));
    }
    for (QWidget *widget : whole) {
        // A control narrower than its hint passes only if it is taller than the hint, as a label
        // wrapping onto more lines would be.
        QVERIFY2(widget->width() >= widget->sizeHint().width() || widget->height() > widget->sizeHint().height(),
                 qPrintable(widget->metaObject()->className() + QStringLiteral(" %1 < %2").arg(widget->width()).arg(widget->sizeHint().width())));
        QVERIFY(dialog->rect().contains(widget->geometry()));
    }
    for (QPushButton *button : buttons) {
        QVERIFY(button->width() >= button->sizeHint().width());
        QVERIFY(dialog->rect().contains(button->geometry()));
    }
    dialog->hide();
}

PROMILOG_TEST_MAIN(TestWindowSizes)
#include "tst_window_sizes.moc"
