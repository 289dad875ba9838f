/*
 * Checks the instrument-number dialog in two ways: a bare NumberMaskEdit driven by scripted keys,
 * and the full dialog opened from the main window over a four-instrument fixture.
 * pickThroughDialog is the shared path: a zero-delay timer runs the test's keys inside the dialog
 * while the number button's click is still running, and the main window's combo box and list query
 * are checked after it returns. Data-driven rows pair a key script with the text the field should
 * show and the number it should yield or select. Other cases check what text survives reopening
 * the dialog, and the dialog's layout.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "app/NumberMaskEdit.h"
#include "database/ListQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <functional>

// The instrument-number dialog: its field's mask behaviour and picking an
// instrument through it from the main window.
class TestNumberDialog : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void picking_data();
    void picking();
    void textStaysBetweenOpenings();
    void dialogLayout();
};

namespace {

// Plays a script on the field: digits and letters are typed, B is Backspace,
// D Delete, H Home, R Right, S select all.
void play(QWidget *target, const QString &script)
{
    // Each character is one key press, so a script such as "S12345HRRD" selects all, types five
    // digits, goes Home, moves right twice and deletes the third digit.
    for (const QChar c : script) {
        switch (c.unicode()) {
        case 'B': QTest::keyClick(target, Qt::Key_Backspace); break;
        case 'D': QTest::keyClick(target, Qt::Key_Delete); break;
        case 'H': QTest::keyClick(target, Qt::Key_Home); break;
        case 'R': QTest::keyClick(target, Qt::Key_Right); break;
        // Ctrl+A is the select-all shortcut the script letter S stands for.
        case 'S': QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier); break;
        // Any character without a letter code is typed as its Latin-1 key, which is how digits and
        // refused letters such as 'a' reach the field.
        default: QTest::keyClick(target, c.toLatin1()); break;
        }
    }
}

// "1234-A391" and "12340-A391" are both present, so a four-digit entry must pick the four-digit
// number and not the one the zero fill would show. "7-A391" covers a single digit.
const QList<TestRow> instruments = {
    dbfixture::row("12345-A391", 1, dbfixture::at(2024, 2, 28)),
    dbfixture::row("1234-A391", 1, dbfixture::at(2024, 2, 28)),
    dbfixture::row("12340-A391", 1, dbfixture::at(2024, 2, 28)),
    dbfixture::row("7-A391", 1, dbfixture::at(2024, 2, 28)),
};

// Runs the main window's number button; while the dialog is up, `inDialog`
// plays with it and closes it.
void pickThroughDialog(TMainForm &main, const std::function<void(TInputNumberForm *)> &inDialog)
{
    // The flag proves the timer callback ran at all, and so that the dialog was really shown.
    bool ran = false;
    // click() below does not return until the dialog is gone, so this zero-delay timer fires in
    // the event loop running while the dialog is open. That is the only point where the test can
    // type into it.
    QTimer::singleShot(0, &main, [&] {
        ran = true;
        QVERIFY(main.InputNumberForm->isVisible());
        inDialog(main.InputNumberForm);
    });
    main.NumberSpeedButton->click();
    QVERIFY(ran);
    // Whatever the callback did, it must have closed the dialog.
    QVERIFY(!main.InputNumberForm->isVisible());
}

} // namespace

void TestNumberDialog::typing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("number");
    // The columns hold the key script, the field's text afterwards, and the number built from the
    // typed digits.
    QTest::newRow("five digits") << "S12345" << "12345-A391" << "12345-A391";
    // After select-all the untouched fifth place shows a filler 0, but only the typed digits
    // count, so 1234 yields "1234-A391".
    QTest::newRow("four digits over the old text leave a 0") << "S1234" << "12340-A391" << "1234-A391";
    QTest::newRow("leading zero") << "S01234" << "01234-A391" << "1234-A391";
    QTest::newRow("four digits before a blank") << "1234" << "1234 -A391" << "1234-A391";
    // The 'a' is ignored and the 2 goes to the next place, so the field shows 12000 while the
    // number is built from 1 and 2 only.
    QTest::newRow("letters refused") << "S1a2" << "12000-A391" << "12-A391";
    QTest::newRow("no sixth digit") << "S123456" << "12345-A391" << "12345-A391";
    // Backspace after 123 turns the 3 back into a shown 0 and drops it from the typed digits,
    // leaving 12.
    QTest::newRow("backspace clears to 0") << "S123B" << "12000-A391" << "12-A391";
    // Home, two Rights and Delete clear the third place. A cleared place inside the typed run
    // counts as a real 0, giving 12045.
    QTest::newRow("cleared inside the number counts as 0") << "S12345HRRD" << "12045-A391" << "12045-A391";
    QTest::newRow("overwrite in place") << "S12345HR9" << "19345-A391" << "19345-A391";
    // An untouched field shows five blanks before "-A391", and no digits build an empty number.
    QTest::newRow("nothing typed") << "" << "     -A391" << "";
    // Five zeros collapse to a single 0, as leading zeros do in the row above, where 01234 gives
    // 1234.
    QTest::newRow("only zeros") << "S00000" << "00000-A391" << "0-A391";
}

void TestNumberDialog::typing()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    QFETCH(QString, number);
    NumberMaskEdit edit;
    edit.show();
    edit.setFocus();
    play(&edit, script);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(instrumentNumberFromDigits(edit.typedDigits()), number);
    // However many keys were pressed, the cursor stays within the digit places and never enters
    // the fixed "-A391" part.
    QVERIFY(edit.cursorPosition() <= NumberMaskEdit::DigitCount);
}

void TestNumberDialog::picking_data()
{
    QTest::addColumn<QString>("script");
    // The close code picks how the dialog is left after the script.
    QTest::addColumn<int>("close");  // 0 Enter, 1 the OK button, 2 Escape
    QTest::addColumn<QString>("selected");
    QTest::newRow("five digits") << "12345" << 0 << "12345-A391";
    QTest::newRow("four digits pick the four-digit number") << "1234" << 0 << "1234-A391";
    QTest::newRow("leading zero") << "01234" << 0 << "1234-A391";
    // Home on the empty field and four digits leave a blank fifth place ("1234 -A391"), which
    // still means 1234.
    QTest::newRow("four digits and a blank") << "H1234" << 0 << "1234-A391";
    QTest::newRow("one digit, OK button") << "7" << 1 << "7-A391";
    // An unknown number or an empty entry leaves the combo on the text it had before any pick.
    QTest::newRow("unknown number changes nothing") << "99999" << 0 << "Все";
    QTest::newRow("Enter before typing changes nothing") << "" << 0 << "Все";
    QTest::newRow("Escape changes nothing") << "12345" << 2 << "Все";
}

void TestNumberDialog::picking()
{
    QFETCH(QString, script);
    QFETCH(int, close);
    QFETCH(QString, selected);
    MainFormFixture fixture(instruments);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();
    // The list query's statement is taken before the pick so a refused pick can be shown to leave
    // it untouched.
    const QString before = main.session().list().statement();

    pickThroughDialog(main, [&](TInputNumberForm *dialog) {
        play(dialog->MaskEdit1, script);
        if (close == 1)
            dialog->Button1->click();
        else
            QTest::keyClick(dialog->MaskEdit1, close == 0 ? Qt::Key_Return : Qt::Key_Escape);
    });

    QCOMPARE(main.DeviceComboBox->currentText(), selected);
    // With no pick the statement must be exactly as before, meaning the filter was not reapplied
    // with other terms.
    if (selected == QStringLiteral("Все")) {
        QCOMPARE(main.session().list().statement(), before);
    } else {
        // A pick filters the list on that instrument's DeviceID. Each fixture instrument has one
        // test, so exactly one record remains.
        QVERIFY(main.session().list().statement().contains(QStringLiteral("(DeviceID='%1')").arg(selected)));
        QCOMPARE(main.session().list().recordCount(), 1);
    }
    // No path through the dialog, including unknown numbers, may raise a message box.
    QVERIFY(recorder.messages().isEmpty());
}

void TestNumberDialog::textStaysBetweenOpenings()
{
    MainFormFixture fixture(instruments);
    testsupport::MessageRecorder recorder;
    QVERIFY(fixture.show());
    TMainForm &main = fixture.window();

    pickThroughDialog(main, [](TInputNumberForm *dialog) {
        play(dialog->MaskEdit1, QStringLiteral("12345"));
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Return);
    });
    QCOMPARE(main.DeviceComboBox->currentText(), QStringLiteral("12345-A391"));
    // Returning the combo to its first entry and reapplying the filter undoes the pick, so later
    // checks see only what the dialog itself does.
    main.DeviceComboBox->setCurrentIndex(0);
    main.ApplyFilter();

    // Escape puts back the number the dialog was opened with, which comes up
    // wholly selected.
    pickThroughDialog(main, [](TInputNumberForm *dialog) {
        // Reopened, the dialog shows the last accepted number, fully selected and focused, so
        // typing replaces it at once.
        QCOMPARE(dialog->MaskEdit1->text(), QStringLiteral("12345-A391"));
        QCOMPARE(dialog->MaskEdit1->selectedText(), QStringLiteral("12345-A391"));
        QCOMPARE(QApplication::focusWidget(), dialog->MaskEdit1);
        play(dialog->MaskEdit1, QStringLiteral("77"));
        // Typing over the selection fills the rest with zeros, as select-all does in the typing
        // rows.
        QCOMPARE(dialog->MaskEdit1->text(), QStringLiteral("77000-A391"));
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Escape);
    });
    // Escape brings back the text the dialog was opened with and picks nothing.
    QCOMPARE(main.InputNumberForm->MaskEdit1->text(), QStringLiteral("12345-A391"));
    QCOMPARE(main.DeviceComboBox->currentIndex(), 0);

    // Closed by its caption bar's button, it keeps what was typed.
    pickThroughDialog(main, [](TInputNumberForm *dialog) {
        play(dialog->MaskEdit1, QStringLiteral("1234"));
        dialog->close();
    });
    // close() is not Escape: the typed 1234 with its filler 0 is kept, and the combo is still not
    // changed.
    QCOMPARE(main.InputNumberForm->MaskEdit1->text(), QStringLiteral("12340-A391"));
    QCOMPARE(main.DeviceComboBox->currentIndex(), 0);

    // The kept digits still mean 1234 at the next Enter.
    pickThroughDialog(main, [](TInputNumberForm *dialog) {
        // Enter with the kept text picks 1234-A391 and not 12340, so the typed-digit count
        // survives the close.
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Return);
    });
    QCOMPARE(main.DeviceComboBox->currentText(), QStringLiteral("1234-A391"));
}

void TestNumberDialog::dialogLayout()
{
    TInputNumberForm dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Номер прибора"));
    // The failure message gives the actual width x height.
    QVERIFY2(dialog.width() >= 194 && dialog.height() >= 40,
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    // Design rectangles as x, y, width, height. A control's geometry is checked against its
    // rectangle and must lie inside the dialog.
    const QList<std::pair<QWidget *, QRect>> controls = {
        {dialog.MaskEdit1, {8, 8, 68, 21}},
        {dialog.Button1, {94, 7, 87, 25}},
    };
    for (const auto &[control, design] : controls) {
        const QString beyond = testsupport::beyondDesign(control->geometry(), design);
        // A non-empty result from beyondDesign is shown together with the control's name.
        QVERIFY2(beyond.isEmpty(), qPrintable(control->objectName() + QLatin1Char(' ') + beyond));
        QVERIFY(dialog.rect().contains(control->geometry()));
    }
    // The field must end left of the button, so the two never overlap.
    QVERIFY(dialog.MaskEdit1->geometry().right() < dialog.Button1->geometry().left());
    QCOMPARE(dialog.Button1->text(), QStringLiteral("ОК"));
    QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("     -A391"));
    // The length 10 is five digit places plus the five characters of "-A391".
    QCOMPARE(dialog.MaskEdit1->maxLength(), 10);
}

PROMILOG_TEST_MAIN(TestNumberDialog)
#include "tst_number_dialog.moc"
