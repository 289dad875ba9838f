// The load window's port list: what each port is, and a list that follows
// adapters being plugged in and pulled out while the window is open.
#include "app/Loadunit.h"

#include "serial/PortList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

constexpr int DescriptionRole = Qt::UserRole + 1;
constexpr int RefreshMs = 1500;

// The open list names each port with what it is ("ttyUSB0 — FT232R USB UART
// (FTDI)"); the closed box and the item's text stay the bare port name, which
// is what the port component opens and the settings keep.
class DescribedPortDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString description = index.data(DescriptionRole).toString();
        if (!description.isEmpty())
            option->text += QStringLiteral(" — ") + description;
    }
};

QStringList listedPorts(const QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
    return names;
}

} // namespace

void TLoadForm::setUpPortList()
{
    ComPortComboBox->setItemDelegate(new DescribedPortDelegate(ComPortComboBox));
    portRefresh_ = new QTimer(this);
    portRefresh_->setInterval(RefreshMs);
    connect(portRefresh_, &QTimer::timeout, this, [this] {
        if (!Busy)
            fillPortList(ComPortComboBox->currentText(), false);
    });
}

void TLoadForm::fillPortList(const QString &choice, bool always)
{
    QStringList ports;
    ListComPorts(ports);
    const QHash<QString, QString> descriptions = serial::portDescriptions();
    if (!always && ports == listedPorts(ComPortComboBox)) {
        for (int i = 0; i < ComPortComboBox->count(); ++i)
            ComPortComboBox->setItemData(i, descriptions.value(ports.at(i)), DescriptionRole);
        return;
    }
    {
        // Refilling is not the operator choosing a port.
        const QSignalBlocker quiet(ComPortComboBox);
        ComPortComboBox->clear();
        for (const QString &port : std::as_const(ports)) {
            ComPortComboBox->addItem(port);
            const QString description = descriptions.value(port);
            ComPortComboBox->setItemData(ComPortComboBox->count() - 1, description, DescriptionRole);
            ComPortComboBox->setItemData(ComPortComboBox->count() - 1,
                                         description.isEmpty() ? port : port + QStringLiteral(" — ") + description,
                                         Qt::ToolTipRole);
        }
        // The open list is as wide as its widest entry, descriptions included.
        ComPortComboBox->view()->setMinimumWidth(ComPortComboBox->view()->sizeHintForColumn(0) + 8);
        const int index = ComPortComboBox->findText(choice, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ComPortComboBox->setCurrentIndex(index >= 0 ? index : (ComPortComboBox->count() > 0 ? 0 : -1));
    }
    ComPortComboBoxChange();
}
