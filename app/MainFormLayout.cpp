#include "app/DatePicker.h"
#include "app/IcoImageList.h"
#include "app/Mainunit.h"
#include "app/StatusPanels.h"
#include "grid/DesignFont.h"
#include "grid/TestGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *glyphButton(const QString &caption, int image, QWidget *parent, const QRect &geometry)
{
    auto *button = new QPushButton(icoImage(image), caption, parent);
    button->setGeometry(geometry);
    return button;
}

QToolButton *speedButton(const QString &hint, int image, QWidget *parent, const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icoImage(image));
    button->setToolTip(hint);
    button->setGeometry(geometry);
    return button;
}

} // namespace

void TMainForm::buildLayout()
{
    setFont(designFont());
    setMinimumSize(640, 480);
    resize(624, 442);

    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    MainPanel = new QWidget(this);
    RightPanel = new QWidget(this);
    RightPanel->setFixedWidth(130);
    frame->addWidget(MainPanel, 1);
    frame->addWidget(RightPanel);

    DataBaseGroupBox = new QGroupBox(QStringLiteral("База данных"), RightPanel);
    DataBaseGroupBox->setGeometry(0, 0, 130, 176);
    LoadBitBtn = glyphButton(QStringLiteral("Загрузить"), 0, DataBaseGroupBox, {22, 23, 85, 25});
    PrintBitBtn = glyphButton(QStringLiteral("Печать"), 1, DataBaseGroupBox, {22, 52, 85, 25});
    ExportBitBtn = glyphButton(QStringLiteral("Экспорт"), 3, DataBaseGroupBox, {22, 104, 85, 25});
    ImportBitBtn = glyphButton(QStringLiteral("Импорт"), 4, DataBaseGroupBox, {22, 136, 85, 25});

    URLLabel = new QLabel(QStringLiteral("Сайт программы"), RightPanel);
    URLLabel->move(16, 0);
    URLLabel->adjustSize();
    URLLabel->setCursor(Qt::PointingHandCursor);
    URLLabel->installEventFilter(this);
    URLLabelMouseLeave();

    CloseBitBtn = glyphButton(QStringLiteral("Выход"), 5, RightPanel, {16, 0, 85, 25});
    RightPanel->installEventFilter(this);

    auto *main = new QVBoxLayout(MainPanel);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    FilterGroupBox = new QGroupBox(QStringLiteral("Фильтр:"), MainPanel);
    FilterGroupBox->setFixedHeight(58);

    DeviceGroupBox = new QGroupBox(QStringLiteral("Прибор:"), FilterGroupBox);
    DeviceGroupBox->setGeometry(4, 12, 129, 44);
    DeviceComboBox = new QComboBox(DeviceGroupBox);
    DeviceComboBox->setGeometry(9, 16, 88, 21);
    DeviceComboBox->addItem(QStringLiteral("Все"));
    DeviceComboBox->setCurrentIndex(0);
    DeviceComboBox->installEventFilter(this);
    NumberSpeedButton = speedButton(QStringLiteral("Ввести номер"), 6, DeviceGroupBox, {100, 15, 23, 22});

    DateGroupBox = new QGroupBox(QStringLiteral("Дата:"), FilterGroupBox);
    DateGroupBox->setGeometry(133, 12, 245, 44);
    FromLabel = new QLabel(QStringLiteral("От:"), DateGroupBox);
    FromLabel->move(2, 20);
    DateTimePicker1 = new DatePicker(DateGroupBox);
    DateTimePicker1->setGeometry(20, 16, 81, 21);
    ToLabel = new QLabel(QStringLiteral("до:"), DateGroupBox);
    ToLabel->move(104, 20);
    DateTimePicker2 = new DatePicker(DateGroupBox);
    DateTimePicker2->setGeometry(120, 16, 81, 21);
    FilterSpeedButton = speedButton(QStringLiteral("Показаны записи за выбранный промежуток"), 7, DateGroupBox,
                                    {207, 16, 23, 24});
    FilterSpeedButton->setCheckable(true);
    FilterSpeedButton->setAutoRaise(true);

    FindButton = glyphButton(QStringLiteral("Поиск"), 2, FilterGroupBox, {387, 26, 82, 25});

    TestsDBGridEh = new TestGrid(MainPanel);
    InfoStatusBar = new StatusPanels(MainPanel);

    main->addWidget(FilterGroupBox);
    main->addWidget(TestsDBGridEh, 1);
    main->addWidget(InfoStatusBar);
}
