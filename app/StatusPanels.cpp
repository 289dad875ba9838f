/*
 * Lays out a status bar by placing its labels by hand: three panels at fixed offsets, an optional
 * store panel at the right, and a notice label over them all. arrangePanels recomputes the
 * geometry when the store name or the size changes, and fitHeight does so when the font or style
 * changes. A single-shot timer or a click hides the notice.
 */
#include "app/StatusPanels.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int NoticeMs = 20000;
constexpr int DesignHeight = 19;
// Each panel's slot; its label is 2 pixels narrower, leaving a gap before the next one.
constexpr int PanelWidths[StatusPanels::PanelCount] = {200, 300, 500};
// A long server name is shortened in the middle beyond this, the whole of
// it in the tooltip, so the counts keep their room.
constexpr int StoreMaxWidth = 220;

QLabel *sunkenPanel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setIndent(2);
    return label;
}

} // namespace

StatusPanels::StatusPanels(QWidget *parent)
    : QFrame(parent)
{
    for (QLabel *&label : panels_)
        label = sunkenPanel(this);
    store_ = sunkenPanel(this);
    store_->hide();
    notice_ = sunkenPanel(this);
    // The filled background keeps the panels beneath from showing through the notice.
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
    // Example: a 16-pixel line inside 1-pixel frames needs 16 + 2 + 2 = 20, which is more than 19.
    const int height = std::max(DesignHeight, fontMetrics().height() + 2 * panels_[0]->frameWidth() + 2);
    setFixedHeight(height);
    arrangePanels();
}

void StatusPanels::arrangePanels()
{
    int storeLeft = width();
    if (!storeName_.isEmpty()) {
        // The allowance covers both frame edges, the indent and 4 pixels of air.
        const int frame = 2 * store_->frameWidth() + store_->indent() + 4;
        const int wanted = fontMetrics().horizontalAdvance(storeName_);
        const int textWidth = std::min(StoreMaxWidth - frame, wanted);
        store_->setText(wanted <= textWidth ? storeName_
                                            : fontMetrics().elidedText(storeName_, Qt::ElideMiddle, textWidth));
        const int storeWidth = textWidth + frame;
        storeLeft = width() - storeWidth;
        store_->setGeometry(storeLeft, 0, storeWidth, height());
    }
    store_->setVisible(!storeName_.isEmpty());
    int left = 0;
    for (int panel = 0; panel < PanelCount; ++panel) {
        // Example: on a 600-pixel bar with a 220-pixel store panel, storeLeft is 380. Panel 0 gets
        // 198, panel 1 gets min(298, 178) = 178, and panel 2, starting at 500, gets 0.
        const int room = std::max(0, storeLeft - 2 - left);
        panels_[panel]->setGeometry(left, 0, std::min(PanelWidths[panel] - 2, room), height());
        left += PanelWidths[panel];
    }
}

void StatusPanels::setStoreName(const QString &name)
{
    storeName_ = name;
    store_->setToolTip(name);
    arrangePanels();
}

QString StatusPanels::storeName() const
{
    return storeName_;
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
    // Each notice restarts the 20-second count.
    noticeTimer_->start(NoticeMs);
}

QString StatusPanels::notice() const
{
    // The label keeps its text after it is hidden, so visibility decides what is returned.
    return notice_->isVisible() ? notice_->text() : QString();
}

void StatusPanels::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrangePanels();
    // The notice is resized with the bar so it keeps covering it.
    notice_->setGeometry(0, 0, width(), height());
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == notice_ && event->type() == QEvent::MouseButtonRelease)
        notice_->hide();
    // The click still goes on to the base class's filter.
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
