/*
 * The layout of the main window. A fixed-width right panel holds the database and backup buttons,
 * the site label and the exit button. The main panel holds the filter group, the grid and the
 * status bar. Buttons inside the groups get fixed positions. The filter row is placed by
 * arrangeForFont, which sizes each field for its widest sample text in the window's font and sets
 * the window's minimum size. That function is handed to fontfit::keepArranged.
 */
#include "app/DatePicker.h"
#include "app/IcoImageList.h"
#include "app/Mainunit.h"
#include "app/FontFit.h"
#include "app/StatusPanels.h"
#include "grid/DesignFont.h"
#include "grid/TestGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A push button with the icon of the given image index, caption and geometry, created inside the
// parent.
QPushButton *glyphButton(const QString &caption, int image, QWidget *parent, const QRect &geometry)
{
    auto *button = new QPushButton(icoImage(image), caption, parent);
    button->setGeometry(geometry);
    return button;
}

// A tool button with an icon and a tooltip but no caption.
QToolButton *speedButton(const QString &hint, int image, QWidget *parent, const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icoImage(image));
    button->setToolTip(hint);
    button->setGeometry(geometry);
    return button;
}

// DesignClientSize is the starting size; the minimum grows from DesignMinimumSize by what the
// filter row and the grid need.
const QSize DesignClientSize(624, 442);
const QSize DesignMinimumSize(640, 480);
// Sample texts that the device and date fields must be wide enough to show.
const QString WidestDeviceNumber = QStringLiteral("99999-A391");
const QString WidestDate = QStringLiteral("06.12.2026");

// The x coordinate just past the widget's right edge, in its parent.
int rightOf(const QWidget *widget)
{
    return widget->x() + widget->width();
}

// The filter row left to right as designed, each control as wide as its
// content needs in the window's font and at least its design width, the
// gaps between them as designed. The grid and the filter row decide how
// narrow the window may become.
void arrangeForFont(TMainForm &window)
{
    // Under the fields the two groups keep the design's 7 pixels above their
    // frames, and the filter group as much again above its own, so that no
    // frame line runs into another or into the grid.
    const int fieldHeight = fontfit::fieldHeight(window.DeviceComboBox, 21);
    // With the design font, groupTop is 16, fieldHeight 21 and filterTop 12, so groupHeight is
    // max(44, 16 + 21 + 7) = 44 and the filter group is max(58, 12 + 44 + 7) = 63 high.
    const int groupTop = std::max(16, fontfit::groupTitleHeight(window.DeviceGroupBox) + 2);
    const int groupHeight = std::max(44, groupTop + fieldHeight + 7);
    const int filterTop = std::max(12, fontfit::groupTitleHeight(window.FilterGroupBox));
    window.FilterGroupBox->setFixedHeight(std::max(58, filterTop + groupHeight + 7));

    // The combo box is at least 88 pixels wide, or as wide as the widest sample number needs.
    const int comboWidth = std::max(88, fontfit::fieldWidth(window.DeviceComboBox, WidestDeviceNumber));
    window.DeviceComboBox->setGeometry(9, groupTop, comboWidth, fieldHeight);
    // The number button sits 3 pixels right of the combo box, one pixel higher and at least 22
    // pixels tall.
    window.NumberSpeedButton->setGeometry(rightOf(window.DeviceComboBox) + 3, groupTop - 1, 23, std::max(22, fieldHeight + 1));
    // The device group reaches 6 pixels past the number button and is at least 129 wide.
    window.DeviceGroupBox->setGeometry(4, filterTop, std::max(129, rightOf(window.NumberSpeedButton) + 6), groupHeight);

    const int pickerWidth = std::max(81, fontfit::fieldWidth(window.DateTimePicker1, WidestDate));
    // The labels are centred vertically on the fields.
    const int labelTop = groupTop + (fieldHeight - window.FromLabel->sizeHint().height()) / 2;
    window.FromLabel->setGeometry(QRect(QPoint(2, labelTop), window.FromLabel->sizeHint()));
    // The first date field starts at x 20 or later, one label gap past "От:".
    window.DateTimePicker1->setGeometry(std::max(20, rightOf(window.FromLabel) + fontfit::labelGap(window.FromLabel)),
                                        groupTop, pickerWidth, fieldHeight);
    window.ToLabel->setGeometry(QRect(QPoint(rightOf(window.DateTimePicker1) + 3, labelTop), window.ToLabel->sizeHint()));
    // The second date field starts at least 16 pixels past the start of "до:", or one label gap
    // past its end.
    window.DateTimePicker2->setGeometry(
        std::max(window.ToLabel->x() + 16, rightOf(window.ToLabel) + fontfit::labelGap(window.ToLabel)), groupTop,
        pickerWidth, fieldHeight);
    window.FilterSpeedButton->setGeometry(rightOf(window.DateTimePicker2) + 6, groupTop, 23, std::max(24, fieldHeight));
    // The date group directly follows the device group and is at least 245 wide.
    window.DateGroupBox->setGeometry(rightOf(window.DeviceGroupBox), filterTop,
                                     std::max(245, rightOf(window.FilterSpeedButton) + 15), groupHeight);

    const int findWidth = std::max(82, window.FindButton->sizeHint().width());
    const int findHeight = std::max(25, window.FindButton->sizeHint().height());
    // The find button is 9 pixels right of the date group, at the field line measured in
    // filter-group coordinates, 2 pixels higher.
    window.FindButton->setGeometry(rightOf(window.DateGroupBox) + 9, filterTop + groupTop - 2, findWidth, findHeight);

    // The main panel needs the filter row plus 8 pixels or the grid with all its columns,
    // whichever is wider; the right panel's width is added, and the height stays 480.
    const int mainPanelNeeds = std::max(rightOf(window.FindButton) + 8, window.TestsDBGridEh->widthShowingAllColumns());
    const QSize minimum(std::max(DesignMinimumSize.width(), mainPanelNeeds + window.RightPanel->width()),
                        DesignMinimumSize.height());
    window.setMinimumSize(minimum);
}

} // namespace

void TMainForm::buildLayout()
{
    // The child widgets take this font unless they are given their own, and arrangeForFont
    // measures with it.
    setFont(designFont());

    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    MainPanel = new QWidget(this);
    RightPanel = new QWidget(this);
    // Only the main panel stretches, so extra width goes to the filter row and the grid.
    RightPanel->setFixedWidth(130);
    frame->addWidget(MainPanel, 1);
    frame->addWidget(RightPanel);

    DataBaseGroupBox = new QGroupBox(QStringLiteral("База данных"), RightPanel);
    DataBaseGroupBox->setGeometry(0, 0, 130, 176);
    LoadBitBtn = glyphButton(QStringLiteral("Загрузить"), 0, DataBaseGroupBox, {22, 23, 85, 25});
    PrintBitBtn = glyphButton(QStringLiteral("Печать"), 1, DataBaseGroupBox, {22, 52, 85, 25});
    ExportBitBtn = glyphButton(QStringLiteral("Экспорт"), 3, DataBaseGroupBox, {22, 104, 85, 25});
    ImportBitBtn = glyphButton(QStringLiteral("Импорт"), 4, DataBaseGroupBox, {22, 136, 85, 25});
    // Beside the group's title, which names what the buttons work on.
    StoreSpeedButton = new QToolButton(DataBaseGroupBox);
    StoreSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    StoreSpeedButton->setToolTip(QStringLiteral("Где хранить тесты"));
    StoreSpeedButton->setAutoRaise(true);
    StoreSpeedButton->setGeometry(104, 0, 22, 20);

    URLLabel = new QLabel(QStringLiteral("Сайт программы"), RightPanel);
    URLLabel->move(16, 0);
    URLLabel->adjustSize();
    URLLabel->setCursor(Qt::PointingHandCursor);
    URLLabel->installEventFilter(this);
    // Called once here, before any mouse event reaches the label.
    URLLabelMouseLeave();

    CloseBitBtn = glyphButton(QStringLiteral("Выход"), 5, RightPanel, {16, 0, 85, 25});
    RightPanel->installEventFilter(this);

    auto *main = new QVBoxLayout(MainPanel);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    FilterGroupBox = new QGroupBox(QStringLiteral("Фильтр:"), MainPanel);

    DeviceGroupBox = new QGroupBox(QStringLiteral("Прибор:"), FilterGroupBox);
    DeviceComboBox = new QComboBox(DeviceGroupBox);
    DeviceComboBox->addItem(QStringLiteral("Все"));
    // "Все" stays chosen until the device list is filled.
    DeviceComboBox->setCurrentIndex(0);
    DeviceComboBox->installEventFilter(this);
    // The empty geometry is replaced by arrangeForFont.
    NumberSpeedButton = speedButton(QStringLiteral("Ввести номер"), 6, DeviceGroupBox, {});

    DateGroupBox = new QGroupBox(QStringLiteral("Дата:"), FilterGroupBox);
    FromLabel = new QLabel(QStringLiteral("От:"), DateGroupBox);
    DateTimePicker1 = new DatePicker(DateGroupBox);
    ToLabel = new QLabel(QStringLiteral("до:"), DateGroupBox);
    DateTimePicker2 = new DatePicker(DateGroupBox);
    FilterSpeedButton = speedButton(QStringLiteral("Показаны записи за выбранный промежуток"), 7, DateGroupBox, {});
    FilterSpeedButton->setCheckable(true);
    FilterSpeedButton->setAutoRaise(true);

    FindButton = glyphButton(QStringLiteral("Поиск"), 2, FilterGroupBox, {});

    TestsDBGridEh = new TestGrid(MainPanel);
    InfoStatusBar = new StatusPanels(MainPanel);

    main->addWidget(FilterGroupBox);
    // The grid gets all the height that the filter group and the status bar leave.
    main->addWidget(TestsDBGridEh, 1);
    main->addWidget(InfoStatusBar);

    fontfit::keepArranged(this, [this] { arrangeForFont(*this); });
    // The window starts at the design size or the minimum size, whichever is larger in each
    // direction.
    resize(DesignClientSize.expandedTo(minimumSize()));
}
