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
        QTest::newRow("quoted field") << QStringLiteral("[frxMainDBDataset.\"DeviceID\"]") << QStringLiteral("123-A391");
        QTest::newRow("bare field, dataset in other case") << QStringLiteral("[FRXMAINDBDATASET.DeviceID]") << QStringLiteral("123-A391");
        QTest::newRow("text around fields")
            << QStringLiteral("№ [frxMainDBDataset.\"SerialNo\"] (строка [Line#])") << QStringLiteral("№ 42 (строка 7)");
        QTest::newRow("page in any case") << QStringLiteral("[page#]/[PAGE]") << QStringLiteral("3/3");
        QTest::newRow("date and time of printing") << QStringLiteral("[Date] [Time]") << QStringLiteral("01.03.2024 09:05:07");
        QTest::newRow("unknown field prints empty") << QStringLiteral("<[frxMainDBDataset.\"Nope\"]>") << QStringLiteral("<>");
        QTest::newRow("unknown dataset prints empty") << QStringLiteral("<[Other.\"DeviceID\"]>") << QStringLiteral("<>");
        QTest::newRow("unknown variable prints empty") << QStringLiteral("<[Whatever]>") << QStringLiteral("<>");
        QTest::newRow("unclosed bracket stays") << QStringLiteral("a [b") << QStringLiteral("a [b");
        QTest::newRow("date-time field default format")
            << QStringLiteral("[frxMainDBDataset.\"DateTime\"]") << QStringLiteral("17.05.2016 14:05:09");
    }
    void expand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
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
        QVERIFY(out.totalPagesAt.isEmpty());
    }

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
        QTest::newRow("m after h is the minute") << QStringLiteral("h:mm d/m/yy") << QStringLiteral("9:05 7.3.24");
        QTest::newRow("quoted text is literal") << QStringLiteral("'год' yyyy") << QStringLiteral("год 2024");
        QTest::newRow("month name") << QStringLiteral("d mmmm yyyy") << QStringLiteral("7 март 2024");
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
        QTest::newRow("number with two decimals") << QVariant(0.456) << numeric << QStringLiteral("%2.2f") << QStringLiteral("0,46");
        QTest::newRow("text with a comma as number") << QVariant(QStringLiteral("0,15")) << numeric << QStringLiteral("%2.3f")
                                                    << QStringLiteral("0,150");
        QTest::newRow("integer") << QVariant(12.6) << numeric << QStringLiteral("%d") << QStringLiteral("13");
        QTest::newRow("grouped thousands") << QVariant(1234567.891) << numeric << QStringLiteral("%.1n")
                                           << QStringLiteral("1\u00A0234\u00A0567,9");
        QTest::newRow("not a number prints as it is") << QVariant(QStringLiteral("---")) << numeric
                                                      << QStringLiteral("%2.2f") << QStringLiteral("---");
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2016, 5, 17), QTime(14, 5, 9))) << dateTime
                                   << QStringLiteral("dd.mm.yyyy") << QStringLiteral("17.05.2016");
        QTest::newRow("null date-time prints empty") << QVariant(QDateTime()) << dateTime
                                                     << QStringLiteral("dd.mm.yyyy") << QString();
        QTest::newRow("plain text") << QVariant(QStringLiteral(">2,00")) << text << QString() << QStringLiteral(">2,00");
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
