#pragma once

#include <QString>

#include <functional>

class QWidget;

// Sizes taken from the font a window actually gets. The design sizes were
// measured in a face that is rarely installed; where the one standing in for
// it is wider, a control grows to what its content needs and the controls
// beside it move along, so nothing is cut off.
namespace fontfit {

// Width a field needs to show `text` whole in its own font, with its frame,
// margins and any drop-down button: a line edit, a date picker (or another
// spin box), a combo box or a label.
int fieldWidth(const QWidget *field, const QString &text);
// Height of a field in its own font, at least `designHeight`.
int fieldHeight(const QWidget *field, int designHeight);
// Height a group box's title takes above its contents.
int groupTitleHeight(const QWidget *groupBox);
// Space between a label and the field it names: what a typed space would
// leave, so the field's frame never touches the label's last letter.
int labelGap(const QWidget *label);

// Width a small window needs for its title to fit in the title bar in the
// desktop's title font, with room for the window manager's icon and buttons.
int captionWidth(const QWidget *window);

// Calls `arrange` now and again whenever the window's font, style or title
// changes.
void keepArranged(QWidget *window, std::function<void()> arrange);

} // namespace fontfit
