#include "app/StatusPanels.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int NoticeMs = 20000;
}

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
    notice_ = new QLabel(this);
    notice_->setFrameShape(QFrame::Panel);
    notice_->setFrameShadow(QFrame::Sunken);
    notice_->setIndent(2);
    notice_->setAutoFillBackground(true);
    notice_->installEventFilter(this);
    notice_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);
}

void StatusPanels::showNotice(const QString &text)
{
    notice_->setText(text);
    notice_->setToolTip(text);
    notice_->setGeometry(0, 0, width(), height());
    notice_->show();
    notice_->raise();
    noticeTimer_->start(NoticeMs);
}

QString StatusPanels::notice() const
{
    return notice_->isVisible() ? notice_->text() : QString();
}

void StatusPanels::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    notice_->setGeometry(0, 0, width(), height());
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == notice_ && event->type() == QEvent::MouseButtonRelease)
        notice_->hide();
    return QFrame::eventFilter(watched, event);
}

QString StatusPanels::panelText(int panel) const
{
    return panels_[panel]->text();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    panels_[panel]->setText(text);
}
