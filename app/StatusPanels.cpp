#include "app/StatusPanels.h"

#include <QLabel>

StatusPanels::StatusPanels(QWidget *parent)
    : QFrame(parent)
{
    constexpr int height = 19;
    constexpr int widths[PanelCount] = {200, 300, 500};
    setFixedHeight(height);
    int left = 0;
    for (int panel = 0; panel < PanelCount; ++panel) {
        auto *label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
        label->setGeometry(left, 0, widths[panel] - 2, height);
        left += widths[panel];
        panels_[panel] = label;
    }
}

QString StatusPanels::panelText(int panel) const
{
    return panels_[panel]->text();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    panels_[panel]->setText(text);
}
