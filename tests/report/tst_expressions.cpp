/*
 * Tests text expansion and value formatting. expandText takes a string with bracketed expressions,
 * a DisplayFormat and an ExpansionContext holding datasets, variables, printing time, page and
 * line number; it returns the text, any failure message and the places where the total page count
 * is still to be filled in by fillTotalPages. formatPattern, formatDateTime and formatValue from
 * valueformat are tested directly on single values. Each test slot has a _data slot whose rows
 * QTest runs one by one. Expected numbers use a comma as decimal separator and a no-break space
 * between thousands.
 */
#include "MemoryDataset.h"
#include "TestSupport.h"

#include "report/TextExpander.h"
#include "report/ValueFormat.h"

class TestExpressions : public QObject {
    Q_OBJECT
private slots:
    void expand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A field may be quoted or bare, and the dataset name matches regardless of case.
        QTest::newRow("quoted field") << QStringLiteral("[frxMainDBDataset.\"DeviceID\"]") << QStringLiteral("123-A391");
        QTest::newRow("bare field, dataset in other case") << QStringLiteral("[FRXMAINDBDATASET.DeviceID]") << QStringLiteral("123-A391");
        QTest::newRow("text around fields")
            << QStringLiteral("№ [frxMainDBDataset.\"SerialNo\"] (строка [Line#])") << QStringLiteral("№ 42 (строка 7)");
        // Page#, PAGE and page# all give context.page, here 3.
        QTest::newRow("page in any case") << QStringLiteral("[page#]/[PAGE]") << QStringLiteral("3/3");
        // Date and Time come from context.printedAt, not the clock, so the expected text is
        // stable.
        QTest::newRow("date and time of printing") << QStringLiteral("[Date] [Time]") << QStringLiteral("01.03.2024 09:05:07");
        // Unknown fields, datasets and variables print nothing in place of the brackets.
        QTest::newRow("unknown field prints empty") << QStringLiteral("<[frxMainDBDataset.\"Nope\"]>") << QStringLiteral("<>");
        QTest::newRow("unknown dataset prints empty") << QStringLiteral("<[Other.\"DeviceID\"]>") << QStringLiteral("<>");
        QTest::newRow("unknown variable prints empty") << QStringLiteral("<[Whatever]>") << QStringLiteral("<>");
        // A bracket never closed is kept as literal text.
        QTest::newRow("unclosed bracket stays") << QStringLiteral("a [b") << QStringLiteral("a [b");
        // With no display format, a date-time field prints day, month, year, hours, minutes and
        // seconds.
        QTest::newRow("date-time field default format")
            << QStringLiteral("[frxMainDBDataset.\"DateTime\"]") << QStringLiteral("17.05.2016 14:05:09");
    }
    void expand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // One row at position 0, so every field reads from it.
        MemoryDataset data(QStringLiteral("frxMainDBDataset"),
                           {{{QStringLiteral("DeviceID"), QStringLiteral("123-A391")},
                             {QStringLiteral("SerialNo"), 42},
                             {QStringLiteral("DateTime"), QDateTime(QDate(2016, 5, 17), QTime(14, 5, 9))}}});
        DatasetList datasets;
        datasets.add(&data);
        ExpansionContext context;
        context.datasets = &datasets;
        context.printedAt = QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));
        context.page = 3;
        context.line = 7;
        const ExpandedText out = expandText(text, DisplayFormat(), context);
        QCOMPARE(out.text, expected);
        // No total-pages placeholder appears in these texts, so nothing is left to fill.
        QVERIFY(out.totalPagesAt.isEmpty());
    }

    // Expressions as designers write them; each row also says whether the
    // memo reports a failure (it then prints the failed part empty).
    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fails");
        // Adds a row; fails defaults to false for expressions that must succeed.
        const auto row = [](const char *name, const QString &text, const QString &expected, bool fails = false) {
            QTest::newRow(name) << text << expected << fails;
        };
        row("field in angle brackets", QStringLiteral("[<ds.\"DeviceID\">]"), QStringLiteral("123-A391"));
        // The text "0,35" is read as 0.35: 0.35 * 1000 + 1 = 351.
        row("arithmetic on a text field", QStringLiteral("[<ds.\"Alcohol\"> * 1000 + 1]"), QStringLiteral("351"));
        // 2 + 3 * 4 = 14, (2 + 3) * 4 = 20, 7 div 2 = 3, 7 mod 2 = 1, and 7 / 2 = 3.5 printed as
        // "3,5".
        row("precedence and brackets", QStringLiteral("[2 + 3 * 4] [(2 + 3) * 4] [7 div 2] [7 mod 2] [7 / 2]"),
            QStringLiteral("14 20 3 1 3,5"));
        // Unary minus applies before addition: -42 + 2 = -40.
        row("negative numbers", QStringLiteral("[-<ds.\"SerialNo\"> + 2]"), QStringLiteral("-40"));
        row("text joined", QStringLiteral("['№ ' + <ds.\"DeviceID\">]"), QStringLiteral("№ 123-A391"));
        row("comparisons", QStringLiteral("[<ds.\"SerialNo\"> > 41] [<ds.\"SerialNo\"> <= 41] [<ds.\"DeviceID\"> <> '']"),
            QStringLiteral("True False True"));
        // A text holding a comma decimal compares as a number: 0.35 > 0.3.
        row("a text number compared with a number", QStringLiteral("[<ds.\"Alcohol\"> > 0.3]"), QStringLiteral("True"));
        row("and, or, not", QStringLiteral("[(1 = 1) and not (2 = 3)] [1 = 2 or 2 = 2]"), QStringLiteral("True True"));
        // Only the chosen branch is evaluated, so the 1 / 0 in the other one causes no failure.
        row("IIF takes one branch", QStringLiteral("[IIF(<ds.\"Alcohol\"> > 0, 'найден', 1 / 0)]"), QStringLiteral("найден"));
        // Thousands are split by a no-break space and the decimal point becomes a comma.
        row("FormatFloat", QStringLiteral("[FormatFloat('#,##0.000', 1234.5)]"), QStringLiteral("1\u00A0234,500"));
        row("FormatDateTime", QStringLiteral("[FormatDateTime('dd.mm.yyyy hh:nn', <ds.\"DateTime\">)]"),
            QStringLiteral("17.05.2016 14:05"));
        row("DateToStr and TimeToStr", QStringLiteral("[DateToStr(<ds.\"DateTime\">)] [TimeToStr(<ds.\"DateTime\">)]"),
            QStringLiteral("17.05.2016 14:05:09"));
        row("date of printing", QStringLiteral("[DateToStr(Date)] [Date]"), QStringLiteral("01.03.2024 01.03.2024"));
        row("text functions",
            QStringLiteral("[Copy(<ds.\"DeviceID\">, 5, 4)] [Length('абв')] [Trim('  x ')] [UpperCase('прибор')]"),
            QStringLiteral("A391 3 x ПРИБОР"));
        // Copy from position 3 of "abc" returns what is left, "c"; starting past the end gives
        // empty text without failing.
        row("Copy beyond the end", QStringLiteral("<[Copy('abc', 3, 10)][Copy('abc', 9, 1)]>"), QStringLiteral("<c>"));
        // StrToInt ignores surrounding spaces: 12 * 2 = 24.
        row("IntToStr and StrToInt", QStringLiteral("[IntToStr(<ds.\"SerialNo\"> + 1)] [StrToInt(' 12 ') * 2]"),
            QStringLiteral("43 24"));
        // A comma decimal is not a whole number, so StrToInt fails and prints nothing.
        row("StrToInt of no number fails", QStringLiteral("<[StrToInt('0,35')]>"), QStringLiteral("<>"), true);
        row("report variable", QStringLiteral("[Operator]: [Caption]"), QStringLiteral("Иванов: Прибор 123-A391"));
        row("variable in angle brackets", QStringLiteral("[<Operator>]"), QStringLiteral("Иванов"));
        // A variable that reads itself fails instead of recursing forever.
        row("variables that loop fail", QStringLiteral("<[Loop]>"), QStringLiteral("<>"), true);
        // Only the failed bracket prints empty; the text around it stays, giving "ab".
        row("division by zero fails", QStringLiteral("a[1 / (2 - 2)]b"), QStringLiteral("ab"), true);
        row("unknown function fails", QStringLiteral("<[Frobnicate(1)]>"), QStringLiteral("<>"), true);
        // The broken first expression prints empty and the second still prints, leaving " 2".
        row("broken expression fails, the rest prints", QStringLiteral("[1 +] [2]"), QStringLiteral(" 2"), true);
        row("not a number fails", QStringLiteral("<[<ds.\"DeviceID\"> * 2]>"), QStringLiteral("<>"), true);
        // SUM of a band is only known during layout, so expanding it alone fails.
        row("a total outside the layout fails", QStringLiteral("<[SUM(<ds.\"SerialNo\">, MasterData1)]>"),
            QStringLiteral("<>"), true);
        // A closing bracket inside a quoted string does not end the expression.
        row("bracket inside a string", QStringLiteral("['a]b']"), QStringLiteral("a]b"));
        // Templates handed over from elsewhere: each ends in a failed memo or
        // a sound value, never in undefined arithmetic or a stack overflow.
        row("a number beyond whole numbers", QStringLiteral("[99999999999999999999 > 1]"), QStringLiteral("True"));
        // Negating or taking Abs of the least 64-bit integer gives the floating result
        // 9,22337203685478e+18 instead of overflowing.
        row("the least whole number negated", QStringLiteral("[-StrToInt('-9223372036854775808')] [Abs(StrToInt('-9223372036854775808'))]"),
            QStringLiteral("9,22337203685478e+18 9,22337203685478e+18"));
        // 1e308 * 10 is infinite, and infinity minus infinity is not a number, which IntToStr
        // refuses.
        row("not a number made whole fails", QStringLiteral("<[IntToStr('1e308' * 10 - '1e308' * 10)]>"), QStringLiteral("<>"), true);
        // 5000 nested brackets, 5000 minus signs or 5000 additions each fail rather than
        // exhausting the stack.
        row("deep nesting fails", QStringLiteral("<[%1 1 %2]>").arg(QString(5000, QLatin1Char('(')), QString(5000, QLatin1Char(')'))),
            QStringLiteral("<>"), true);
        row("a long chain of minus signs fails", QStringLiteral("<[%1 1]>").arg(QString(5000, QLatin1Char('-'))),
            QStringLiteral("<>"), true);
        row("a very long sum fails", QStringLiteral("<[1%1]>").arg(QStringLiteral("+1").repeated(5000)), QStringLiteral("<>"), true);
        // Doubling0 would need 2^15 variable reads, which expansion gives up on.
        row("variables read exponentially often fail", QStringLiteral("<[Doubling0]>"), QStringLiteral("<>"), true);
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, fails);
        MemoryDataset data(QStringLiteral("ds"), {{{QStringLiteral("DeviceID"), QStringLiteral("123-A391")},
                                                   {QStringLiteral("SerialNo"), 42},
                                                   {QStringLiteral("Alcohol"), QStringLiteral("0,35")},
                                                   {QStringLiteral("DateTime"), QDateTime(QDate(2016, 5, 17), QTime(14, 5, 9))}}});
        DatasetList datasets;
        datasets.add(&data);
        // Variable values are expressions themselves: Operator is a quoted literal and Caption
        // joins text with a field.
        std::vector<ReportVariable> variables{
            {QStringLiteral("Operator"), QStringLiteral("'Иванов'")},
            {QStringLiteral("Caption"), QStringLiteral("'Прибор ' + <ds.\"DeviceID\">")},
            {QStringLiteral("Loop"), QStringLiteral("<Loop> + 1")}};
        // Doubling0 reads Doubling1 twice, and so on: 2^15 reads in all.
        for (int level = 0; level < 15; ++level)
            variables.push_back({QStringLiteral("Doubling%1").arg(level),
                                 QStringLiteral("<Doubling%1> + <Doubling%1>").arg(level + 1)});
        // Doubling15 ends the chain with 1, so a full evaluation of Doubling0 would give 2^15 =
        // 32768.
        variables.push_back({QStringLiteral("Doubling15"), QStringLiteral("1")});
        ExpansionContext context;
        context.datasets = &datasets;
        context.variables = &variables;
        // No page or line is set here, since no row reads them.
        context.printedAt = QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));
        const ExpandedText out = expandText(text, DisplayFormat(), context);
        QCOMPARE(out.text, expected);
        // The failure message is non-empty exactly when the row says the memo fails; it is printed
        // on a mismatch.
        QVERIFY2(out.failure.isEmpty() != fails, qPrintable(out.failure));
    }

    void numberPatterns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // 1234567.8916 rounds to three decimals as 1234567.892, grouped in threes.
        QTest::newRow("grouped, three decimals") << 1234567.8916 << QStringLiteral("#,##0.000") << QStringLiteral("1\u00A0234\u00A0567,892");
        QTest::newRow("optional decimals dropped") << 2.5 << QStringLiteral("0.##") << QStringLiteral("2,5");
        QTest::newRow("leading zeros") << 7.0 << QStringLiteral("000") << QStringLiteral("007");
        // With # before the point, a zero integer part is dropped, giving ",25".
        QTest::newRow("no integer digit required") << 0.25 << QStringLiteral("#.00") << QStringLiteral(",25");
        QTest::newRow("negative gets a minus") << -3.14159 << QStringLiteral("0.00") << QStringLiteral("-3,14");
        // The second section is used for negatives and supplies its own sign, so no minus is
        // added.
        QTest::newRow("negative section") << -3.0 << QStringLiteral("0.0;(0.0)") << QStringLiteral("(3,0)");
        // The third section is used for zero, and its quoted text prints as it stands.
        QTest::newRow("zero section") << 0.0 << QStringLiteral("0.0;-0.0;'нет'") << QStringLiteral("нет");
        QTest::newRow("literal text around") << 0.35 << QStringLiteral("0.00 'мг/л'") << QStringLiteral("0,35 мг/л");
        // -0.001 rounds to zero at two decimals and prints without a minus.
        QTest::newRow("rounds away a tiny negative") << -0.001 << QStringLiteral("0.00") << QStringLiteral("0,00");
    }
    void numberPatterns()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // The decimal separator is passed in, so the patterns themselves always use a point.
        QCOMPARE(valueformat::formatPattern(value, pattern, QStringLiteral(",")), expected);
    }

    // expandText records where TotalPages# and totalpages stand; fillTotalPages then writes 12
    // into both, while Page# is known at once.
    void totalPagesFilledInLater()
    {
        ExpansionContext context;
        context.page = 2;
        ExpandedText out = expandText(QStringLiteral("Страница [Page#] из [TotalPages#] ([totalpages])"), {}, context);
        fillTotalPages(out, 12);
        QCOMPARE(out.text, QStringLiteral("Страница 2 из 12 (12)"));
    }

    void dateTimeFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the list's format") << QStringLiteral("dd.mm.yyyy hh:nn:ss") << QStringLiteral("07.03.2024 09:05:04");
        // m right after h means minutes, elsewhere months: 9:05 and 7.3.24.
        QTest::newRow("m after h is the minute") << QStringLiteral("h:mm d/m/yy") << QStringLiteral("9:05 7.3.24");
        QTest::newRow("quoted text is literal") << QStringLiteral("'год' yyyy") << QStringLiteral("год 2024");
        // mmmm gives the full month name in Russian.
        QTest::newRow("month name") << QStringLiteral("d mmmm yyyy") << QStringLiteral("7 март 2024");
        // am/pm selects the twelve-hour clock and prints the upper-case marker.
        QTest::newRow("twelve-hour clock") << QStringLiteral("h:nn am/pm") << QStringLiteral("9:05 AM");
    }
    void dateTimeFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(valueformat::formatDateTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4)), format), expected);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("formatStr");
        QTest::addColumn<QString>("expected");
        const int numeric = int(DisplayFormat::Kind::Numeric);
        const int dateTime = int(DisplayFormat::Kind::DateTime);
        const int text = int(DisplayFormat::Kind::Text);
        // %2.2f rounds 0.456 to "0,46".
        QTest::newRow("number with two decimals") << QVariant(0.456) << numeric << QStringLiteral("%2.2f") << QStringLiteral("0,46");
        // Text with a comma decimal is read as a number before formatting.
        QTest::newRow("text with a comma as number") << QVariant(QStringLiteral("0,15")) << numeric << QStringLiteral("%2.3f")
                                                    << QStringLiteral("0,150");
        // %d rounds 12.6 to 13 rather than truncating it.
        QTest::newRow("integer") << QVariant(12.6) << numeric << QStringLiteral("%d") << QStringLiteral("13");
        QTest::newRow("grouped thousands") << QVariant(1234567.891) << numeric << QStringLiteral("%.1n")
                                           << QStringLiteral("1\u00A0234\u00A0567,9");
        // A value that is not a number prints unchanged under a numeric format.
        QTest::newRow("not a number prints as it is") << QVariant(QStringLiteral("---")) << numeric
                                                      << QStringLiteral("%2.2f") << QStringLiteral("---");
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2016, 5, 17), QTime(14, 5, 9))) << dateTime
                                   << QStringLiteral("dd.mm.yyyy") << QStringLiteral("17.05.2016");
        // A null date-time prints as empty text.
        QTest::newRow("null date-time prints empty") << QVariant(QDateTime()) << dateTime
                                                     << QStringLiteral("dd.mm.yyyy") << QString();
        QTest::newRow("plain text") << QVariant(QStringLiteral(">2,00")) << text << QString() << QStringLiteral(">2,00");
        // The huge precision is capped, so 0.5 prints with 40 decimals.
        QTest::newRow("precision beyond a double's digits")
            << QVariant(0.5) << numeric << QStringLiteral("%.1000000000f") << QStringLiteral("0,5") + QString(39, QLatin1Char('0'));
        // The huge width is capped at 255 characters: 254 spaces and the digit.
        QTest::newRow("width beyond a page") << QVariant(7) << numeric << QStringLiteral("%2147483647d")
                                             << QString(254, QLatin1Char(' ')) + QLatin1Char('7');
        // 1e20 is beyond 64-bit integers and is still printed whole under %d.
        QTest::newRow("integer beyond whole numbers") << QVariant(1e20) << numeric << QStringLiteral("%d")
                                                      << QStringLiteral("100000000000000000000");
        // A format with no % is taken as a number pattern, and the comma-decimal text is read as
        // 1234.5.
        QTest::newRow("number pattern without %") << QVariant(QStringLiteral("1234,5")) << numeric
                                                   << QStringLiteral("#,##0.000") << QStringLiteral("1\u00A0234,500");
    }
    void displayFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, formatStr);
        QFETCH(QString, expected);
        DisplayFormat format;
        format.kind = DisplayFormat::Kind(kind);
        format.formatStr = formatStr;
        QCOMPARE(valueformat::formatValue(value, format), expected);
    }
};

PROMILOG_TEST_MAIN(TestExpressions)
#include "tst_expressions.moc"
