/*
 * Keeps a mask of five digit positions in front of FixedText, and records for each position
 * whether it is blank, cleared or typed. Every edit goes through keyPressEvent: it changes state_
 * and then calls render, which rebuilds the whole text and places the caret, so the line edit's
 * own text is only a picture of state_. keepCaretOnDigits runs on each caret move and keeps a bare
 * caret out of the suffix. typedDigits and instrumentNumberFromDigits turn the recorded state into
 * a number.
 */
#include "app/NumberMaskEdit.h"

#include <QKeyEvent>

#include <algorithm>

NumberMaskEdit::NumberMaskEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The rendered text is always exactly digits plus suffix, so this limit never cuts it.
    setMaxLength(DigitCount + int(FixedText.size()));
    // The context menu, drag and drop would change the text without passing through keyPressEvent,
    // so state_ would stop matching what is shown.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    render(0);
    connect(this, &QLineEdit::cursorPositionChanged, this, &NumberMaskEdit::keepCaretOnDigits);
}

void NumberMaskEdit::setState(const State &state)
{
    state_ = state;
    render(0);
}

QString NumberMaskEdit::typedDigits() const
{
    // Positions after the last typed one are dropped even if cleared. For example, Typed 1,
    // Cleared, Typed 4, Cleared gives "104", and Typed 1, Blank, Typed 2 gives "12".
    int last = -1;
    for (int i = 0; i < DigitCount; ++i) {
        if (state_.cells[i] == Cell::Typed)
            last = i;
    }
    QString digits;
    for (int i = 0; i <= last; ++i) {
        if (state_.cells[i] == Cell::Typed)
            digits += state_.digits[i];
        else if (state_.cells[i] == Cell::Cleared)
            digits += QLatin1Char('0');
    }
    return digits;
}

void NumberMaskEdit::render(int caret)
{
    QString text;
    for (int i = 0; i < DigitCount; ++i) {
        switch (state_.cells[i]) {
        // A blank shows as a space rather than nothing, so the suffix always starts at position
        // DigitCount.
        case Cell::Blank: text += QLatin1Char(' '); break;
        case Cell::Cleared: text += QLatin1Char('0'); break;
        case Cell::Typed: text += state_.digits[i]; break;
        }
    }
    setText(text + FixedText);
    // Typing into the last position asks for caret 6, which is clamped to 5, so the caret never
    // lands inside the suffix.
    setCursorPosition(std::clamp(caret, 0, DigitCount));
}

void NumberMaskEdit::clearRange(int from, int to)
{
    // Both ends are clamped to the digit positions. A selection from 3 to 8 clears only positions
    // 3 and 4, and the suffix is untouched.
    for (int i = std::max(0, from); i < std::min(to, DigitCount); ++i)
        state_.cells[i] = Cell::Cleared;
}

void NumberMaskEdit::keepCaretOnDigits()
{
    // This runs only without a selection, so select-all, which ends inside the suffix, is not
    // collapsed.
    if (!hasSelectedText() && cursorPosition() > DigitCount)
        setCursorPosition(DigitCount);
}

void NumberMaskEdit::keyPressEvent(QKeyEvent *event)
{
    // -1 marks "no selection" for the branches below.
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selEnd = hasSelectedText() ? selectionEnd() : -1;
    // A shortcut (select all, copy) carries a letter as its text too.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = shortcut ? QString() : event->text();

    // Deleting never removes characters. It marks positions Cleared, so they show 0 and the text
    // length stays fixed.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        int caret = cursorPosition();
        if (selStart >= 0) {
            clearRange(selStart, selEnd);
            caret = selStart;
        } else if (event->key() == Qt::Key_Backspace && caret > 0) {
            // std::min maps a caret past the digits to the last digit. Backspace at caret 5 clears
            // position 4 and leaves the caret there.
            caret = std::min(caret, DigitCount) - 1;
            clearRange(caret, caret + 1);
        } else if (event->key() == Qt::Key_Delete) {
            // Delete at caret 5 clears nothing, because clearRange drops positions at or beyond
            // DigitCount.
            clearRange(caret, caret + 1);
        }
        render(caret);
        event->accept();
        return;
    }
    // isDigit alone also accepts digits of other scripts. The code-point check limits input to
    // ASCII 0–9.
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128) {
        const int position = selStart >= 0 ? selStart : cursorPosition();
        // A digit typed with the caret at the end is swallowed rather than appended, since the
        // mask has no room.
        if (position < DigitCount) {
            if (selStart >= 0)
                clearRange(selStart, selEnd);
            // Typing overwrites the position, and any selection is cleared first, so a digit
            // replaces the selection's first position.
            state_.cells[position] = Cell::Typed;
            state_.digits[position] = typed.at(0);
            render(position + 1);
        }
        event->accept();
        return;
    }
    // These would change the text behind state_'s back, so they are consumed without effect.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        // Letters and signs are refused, as the mask allows digits only.
        event->accept();
        return;
    }
    // Arrows, Home/End, selection keys and copy reach QLineEdit, and keepCaretOnDigits then
    // corrects where the caret lands.
    QLineEdit::keyPressEvent(event);
}

void NumberMaskEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed input-method text is dropped, so it can never reach the text.
    event->accept();
}

QString instrumentNumberFromDigits(const QString &digits)
{
    if (digits.isEmpty())
        return {};
    qsizetype first = 0;
    // Leading zeros are stripped, but the last character is always kept: "00400" gives "400" and
    // "000" gives "0", each followed by FixedText.
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first) + NumberMaskEdit::FixedText;
}
