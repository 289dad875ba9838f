#include "app/FontFit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>

namespace fontfit {
namespace {

// Measured on a probe rectangle: the part of a control's width that is not
// text (frame, margins, button) does not depend on its width.
constexpr int ProbeWidth = 400;
// QLineEdit keeps this much space on each side of its text, and the caret
// needs one pixel past the last character.
constexpr int LineEditMargin = 2;
constexpr int Caret = 1;

int advance(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().horizontalAdvance(text);
}

int comboChrome(const QWidget *widget, bool editable)
{
    QStyleOptionComboBox option;
    option.initFrom(widget);
    option.editable = editable;
    option.frame = true;
    option.rect = QRect(0, 0, ProbeWidth, widget->fontMetrics().height() + 8);
    const QRect field = widget->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, widget);
    return ProbeWidth - field.width();
}

int lineEditChrome(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, ProbeWidth, edit->fontMetrics().height() + 8);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins text = edit->textMargins();
    const QMargins around = edit->contentsMargins();
    return ProbeWidth - contents.width() + text.left() + text.right() + around.left() + around.right()
           + 2 * LineEditMargin + Caret;
}

class Arranger : public QObject {
public:
    Arranger(QWidget *window, std::function<void()> arrange) : QObject(window), arrange_(std::move(arrange))
    {
        window->installEventFilter(this);
        arrange_();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::WindowTitleChange)
            arrange_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> arrange_;
};

} // namespace

int fieldWidth(const QWidget *field, const QString &text)
{
    if (const auto *dates = qobject_cast<const QDateTimeEdit *>(field); dates && dates->calendarPopup()) {
        // The picker's text sits in a line edit inside the combo-like frame.
        const QLineEdit *edit = field->findChild<QLineEdit *>();
        return advance(field, text) + comboChrome(field, true) + (edit ? lineEditChrome(edit) : 2 * LineEditMargin + Caret);
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(field)) {
        // The current text is drawn one pixel in from each side of its field.
        return advance(field, text) + 2 + comboChrome(combo, combo->isEditable());
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(field))
        return advance(field, text) + lineEditChrome(edit);
    if (const auto *label = qobject_cast<const QLabel *>(field)) {
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return advance(field, text) + 2 * (label->frameWidth() + label->margin()) + indent;
    }
    return advance(field, text);
}

int fieldHeight(const QWidget *field, int designHeight)
{
    return std::max(designHeight, field->sizeHint().height());
}

int groupTitleHeight(const QWidget *groupBox)
{
    const auto *group = qobject_cast<const QGroupBox *>(groupBox);
    if (!group)
        return 0;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.rect = QRect(0, 0, ProbeWidth, ProbeWidth);
    option.lineWidth = 1;
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    return label.bottom() + 1;
}

int labelGap(const QWidget *label)
{
    return std::max(2, advance(label, QStringLiteral(" ")) + 1);
}

int captionWidth(const QWidget *window)
{
    // Window managers draw titles in a bold face of the desktop's title font
    // or about the window's own, whichever is wider here; the icon and the
    // three buttons beside the title take some six lines' height.
    QFont windowTitle = window->font();
    windowTitle.setBold(true);
    QFont desktopTitle = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    desktopTitle.setBold(true);
    int width = 0;
    for (const QFont &font : {windowTitle, desktopTitle}) {
        const QFontMetrics metrics(font);
        width = std::max(width, metrics.horizontalAdvance(window->windowTitle()) + 6 * metrics.height());
    }
    return width;
}

void keepArranged(QWidget *window, std::function<void()> arrange)
{
    new Arranger(window, std::move(arrange));
}

} // namespace fontfit
