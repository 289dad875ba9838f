#pragma once

#include <QLineEdit>

#include <array>

// The instrument-number field: five digit positions followed by the fixed
// text "-A391". The caret moves only over the digit positions; typing
// overwrites, other characters are refused; a position never typed into shows
// a blank, a position the operator clears shows "0". Unlike the bare text, it
// remembers which digits were typed, so a number shorter than five digits can
// be told from one that ends in a cleared 0.
class NumberMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int DigitCount = 5;
    static inline const QString FixedText = QStringLiteral("-A391");

    enum class Cell : char { Blank, Cleared, Typed };
    struct State {
        std::array<Cell, DigitCount> cells{Cell::Blank, Cell::Blank, Cell::Blank, Cell::Blank, Cell::Blank};
        std::array<QChar, DigitCount> digits{};
        bool operator==(const State &) const = default;
    };

    explicit NumberMaskEdit(QWidget *parent = nullptr);

    State state() const { return state_; }
    void setState(const State &state);

    // The digits the operator typed, up to the last typed one; cleared
    // positions before it count as the 0 they show, blank ones not at all.
    QString typedDigits() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void render(int caret);
    void clearRange(int from, int to);
    void keepCaretOnDigits();

    State state_;
};

// The instrument number that typed digits stand for: the digits read as a
// decimal number followed by "-A391"; empty when no digit was typed.
QString instrumentNumberFromDigits(const QString &digits);
