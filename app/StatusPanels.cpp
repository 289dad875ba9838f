#include "app/StatusPanels.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int NoticeMs = 20000;
constexpr int DesignHeight = 19;
constexpr int PanelWidths[StatusPanels::PanelCount] = {200, 300, 500};
}

StatusPanels::StatusPanels(QWidget *parent)
    : QFrame(parent)
{
    for (QLabel *&label : panels_) {
        label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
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
    fitHeight();
}

// As high as the design's 19 pixels or as a line of the font needs inside the
// sunken frames with a pixel of air above and below, whichever is more.
void StatusPanels::fitHeight()
{
    const int height = std::max(DesignHeight, fontMetrics().height() + 2 * panels_[0]->frameWidth() + 2);
    setFixedHeight(height);
    int left = 0;
    for (int panel = 0; panel < PanelCount; ++panel) {
        panels_[panel]->setGeometry(left, 0, PanelWidths[panel] - 2, height);
        left += PanelWidths[panel];
    }
}

void StatusPanels::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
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
