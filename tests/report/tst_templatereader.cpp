/*
 * Tests how readTemplate and Report::loadFromFile turn template markup into ReportTemplate pages,
 * bands and objects. Most tests wrap a single object's markup in a minimal page with one master
 * data band, then check the one ReportObject that comes back. The checks cover number parsing with
 * either decimal separator, memo text, fonts, colours, frames, alignment, lines, shapes and
 * per-value text encodings. Broken, foreign or out-of-range input must raise a ReportError that
 * names the fault, while unknown elements and attributes are skipped. The last tests load
 * templates from disk, including the default template shipped in the source tree.
 */
#include "TestSupport.h"

#include "report/Report.h"
#include "report/ReportError.h"
#include "report/TemplateReader.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

namespace {

// Builds a UTF-8 template with one page, named Page1, and one master data band, MasterData1, 20
// high, around bandContent. pageAttributes goes into the page tag after its name; when it is
// empty, only a trailing space remains.
QByteArray wrap(const QByteArray &bandContent, const QByteArray &pageAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"Page1\" " + pageAttributes +
           ">\n<TfrxMasterData Name=\"MasterData1\" Height=\"20\">\n" + bandContent +
           "\n</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n";
}

// Returns the first object of the first band on the first page; the caller must pass a template
// that has one.
const ReportObject &onlyObject(const ReportTemplate &report)
{
    return *report.pages.at(0)->bands.at(0)->objects.at(0);
}

} // namespace

class TestTemplateReader : public QObject {
    Q_OBJECT
private slots:
    void numbersTakeEitherDecimalSeparator_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<double>("expected");
        QTest::newRow("dot") << QByteArray("30.23624") << 30.23624;
        // A comma is read as the decimal point: "22,67718" gives 22.67718.
        QTest::newRow("comma") << QByteArray("22,67718") << 22.67718;
        QTest::newRow("whole number") << QByteArray("15") << 15.0;
        // An attribute that does not parse leaves the default left edge of 0, and reading goes on.
        QTest::newRow("not a number keeps the default") << QByteArray("abc") << 0.0;
    }
    void numbersTakeEitherDecimalSeparator()
    {
        QFETCH(QByteArray, left);
        QFETCH(double, expected);
        // Width is "1,5" in every row, so each row also checks comma parsing for a second
        // attribute.
        const auto report = readTemplate(wrap("<TfrxMemoView Left=\"" + left + "\" Width=\"1,5\"/>"));
        QCOMPARE(onlyObject(*report).geometry.left(), expected);
        QCOMPARE(onlyObject(*report).geometry.width(), 1.5);
    }

    void memoTextFromEitherAttribute_data()
    {
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Text") << QByteArray("<TfrxMemoView Text=\"Прибор\"/>") << QStringLiteral("Прибор");
        QTest::newRow("Memo.Text") << QByteArray("<TfrxMemoView Memo.Text=\"Прибор\"/>") << QStringLiteral("Прибор");
        // The markup uses character references: &#34; decodes to a quote, and &#13;&#10; to CR LF,
        // which the text keeps as "\r\n".
        QTest::newRow("line break and quotes")
            << QByteArray("<TfrxMemoView Text=\"[ds.&#34;F&#34;]&#13;&#10;вторая\"/>")
            << QStringLiteral("[ds.\"F\"]\r\nвторая");
        // A system memo is read as an ordinary Memo object, and its text keeps the [Page#]
        // placeholder.
        QTest::newRow("system memo") << QByteArray("<TfrxSysMemoView Text=\"[Page#]\"/>") << QStringLiteral("[Page#]");
    }
    void memoTextFromEitherAttribute()
    {
        QFETCH(QByteArray, memo);
        QFETCH(QString, expected);
        const auto report = readTemplate(wrap(memo));
        QCOMPARE(onlyObject(*report).kind, ObjectKind::Memo);
        QCOMPARE(onlyObject(*report).text, expected);
    }

    void memoDefaults()
    {
        // A bare memo with no attributes shows every default the reader fills in.
        const auto report = readTemplate(wrap("<TfrxMemoView/>"));
        const ReportObject &memo = onlyObject(*report);
        QCOMPARE(memo.font.family(), QStringLiteral("Arial"));
        QCOMPARE(memo.font.pointSizeF(), 10.0);
        QVERIFY(memo.wordWrap);
        QCOMPARE(memo.hAlign, HAlign::Left);
        QCOMPARE(memo.vAlign, VAlign::Top);
        QCOMPARE(memo.gapX, 2.0);
        QCOMPARE(memo.gapY, 1.0);
        // An invalid QColor means no fill, so the background stays transparent.
        QVERIFY(!memo.fill.isValid());
        // A sides value of 0 means no frame lines are drawn.
        QCOMPARE(memo.frame.sides, 0);
        QCOMPARE(memo.textColor, QColor(Qt::black));
    }

    void fonts_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("style"); // bold 1, italic 2, underline 4, strike-out 8
        QTest::addColumn<QColor>("colour");
        // Font.Height is a negative pixel height; the expected points equal the height × 0.75,
        // rounded: 13 gives 9.75, which is expected as 10, and 11 gives 8.25, expected as 8.
        QTest::newRow("-13 is 10 pt, bold")
            << QByteArray("Font.Height=\"-13\" Font.Style=\"1\"") << 10.0 << 1 << QColor(Qt::black);
        // Style 6 is italic (2) plus underline (4); Font.Color 255 is red in the 0x00BBGGRR order.
        QTest::newRow("-16 is 12 pt, italic and underlined, red")
            << QByteArray("Font.Height=\"-16\" Font.Style=\"6\" Font.Color=\"255\"") << 12.0 << 6 << QColor(255, 0, 0);
        // 16711680 is 0xFF0000, which puts 255 in the blue byte of 0x00BBGGRR.
        QTest::newRow("-11 is 8 pt, strike-out, blue as 0x00BBGGRR")
            << QByteArray("Font.Height=\"-11\" Font.Style=\"8\" Font.Color=\"16711680\"") << 8.0 << 8 << QColor(0, 0, 255);
        // A negative Font.Color is a system colour, which the reader turns into black text.
        QTest::newRow("system colour is black text")
            << QByteArray("Font.Height=\"-12\" Font.Color=\"-16777208\"") << 9.0 << 0 << QColor(Qt::black);
    }
    void fonts()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(double, points);
        QFETCH(int, style);
        QFETCH(QColor, colour);
        const auto report = readTemplate(wrap("<TfrxMemoView Font.Name=\"Times New Roman\" " + attributes + "/>"));
        const ReportObject &memo = onlyObject(*report);
        QCOMPARE(memo.font.family(), QStringLiteral("Times New Roman"));
        // Points are compared exactly, so the reader must round to the expected whole values.
        QCOMPARE(memo.font.pointSizeF(), points);
        QCOMPARE(memo.font.bold(), bool(style & 1));
        QCOMPARE(memo.font.italic(), bool(style & 2));
        QCOMPARE(memo.font.underline(), bool(style & 4));
        QCOMPARE(memo.font.strikeOut(), bool(style & 8));
        QCOMPARE(memo.textColor, colour);
    }

    // The designer laid its text out with these faces' metrics: ascent and
    // descent per em of the face used must match them, or big titles clip.
    void designerFontsKeepTheirMetrics_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("ascent");
        QTest::addColumn<double>("descent");
        QTest::newRow("Arial") << QStringLiteral("Arial") << 0.905 << 0.212;
        QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << 0.891 << 0.216;
        QTest::newRow("Courier New") << QStringLiteral("Courier New") << 0.833 << 0.300;
    }
    void designerFontsKeepTheirMetrics()
    {
        QFETCH(QString, face);
        QFETCH(double, ascent);
        QFETCH(double, descent);
        // The -64 height is replaced below; what matters is which face the reader's font ends up
        // on.
        const auto report = readTemplate(wrap("<TfrxMemoView Font.Name=\"" + face.toUtf8() + "\" Font.Height=\"-64\"/>"));
        QFont font = onlyObject(*report).font;
        // At 1000 pixels per em, ascent and descent divided by 1000 give per-em values, which are
        // compared within 0.01.
        font.setPixelSize(1000);
        const QFontMetricsF metrics(font);
        QVERIFY2(qAbs(metrics.ascent() / 1000 - ascent) < 0.01 && qAbs(metrics.descent() / 1000 - descent) < 0.01,
                 qPrintable(QStringLiteral("%1: %2 / %3").arg(QFontInfo(font).family()).arg(metrics.ascent()).arg(metrics.descent())));
    }

    void framesAndFill_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<int>("sides");
        QTest::addColumn<double>("width");
        QTest::addColumn<QColor>("frameColour");
        QTest::addColumn<QColor>("fill");
        // Frame.Typ 15 sets all four side bits; Color 15658734 is 0xEEEEEE, a grey fill; the frame
        // defaults to black at width 1.
        QTest::newRow("box, grey fill") << QByteArray("Frame.Typ=\"15\" Color=\"15658734\"") << 15 << 1.0
                                        << QColor(Qt::black) << QColor(0xEE, 0xEE, 0xEE);
        // Typ 5 is left (1) plus top (4); Frame.Width "2,5" takes a comma decimal; 32768 is
        // 0x008000, green 128.
        QTest::newRow("left and top, wide, green")
            << QByteArray("Frame.Typ=\"5\" Frame.Width=\"2,5\" Frame.Color=\"32768\"") << 5 << 2.5 << QColor(0, 128, 0)
            << QColor();
        // Sides given as a set of names add up to the same bits: left 1 plus bottom 8 gives 9.
        // Color 536870911 is read as no fill.
        QTest::newRow("sides by name, transparent fill")
            << QByteArray("Frame.Typ=\"[ftLeft,ftBottom]\" Color=\"536870911\"") << 9 << 1.0 << QColor(Qt::black)
            << QColor();
        // A negative Color is a system colour, which the reader turns into a white background.
        QTest::newRow("system colour is a white background")
            << QByteArray("Color=\"-16777211\"") << 0 << 1.0 << QColor(Qt::black) << QColor(Qt::white);
    }
    void framesAndFill()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(int, sides);
        QFETCH(double, width);
        QFETCH(QColor, frameColour);
        QFETCH(QColor, fill);
        const auto report = readTemplate(wrap("<TfrxMemoView " + attributes + "/>"));
        const ReportObject &memo = onlyObject(*report);
        QCOMPARE(memo.frame.sides, sides);
        QCOMPARE(memo.frame.width, width);
        QCOMPARE(memo.frame.color, frameColour);
        QCOMPARE(memo.fill, fill);
    }

    void alignmentWrapAndFormat()
    {
        // Enum attributes are read by name, and the WordWrap value "False" switches wrapping off.
        const auto report = readTemplate(wrap(
            "<TfrxMemoView HAlign=\"haCenter\" VAlign=\"vaBottom\" WordWrap=\"False\" GapX=\"4\" DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"dd.mm.yyyy hh:nn:ss\"/>"));
        const ReportObject &memo = onlyObject(*report);
        QCOMPARE(memo.hAlign, HAlign::Center);
        QCOMPARE(memo.vAlign, VAlign::Bottom);
        QVERIFY(!memo.wordWrap);
        QCOMPARE(memo.gapX, 4.0);
        QCOMPARE(memo.format.kind, DisplayFormat::Kind::DateTime);
        // The format string is kept as written; it is not translated into Qt's date syntax.
        QCOMPARE(memo.format.formatStr, QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    }

    void linesAndShapes()
    {
        // A line keeps its thickness in frame.width; a shape's Color becomes its fill.
        const auto report = readTemplate(wrap("<TfrxLineView Width=\"100\" Height=\"0\" Frame.Typ=\"4\" Frame.Width=\"2\"/>\n"
            "<TfrxShapeView Width=\"50\" Height=\"20\" Shape=\"skEllipse\" Color=\"255\"/>"));
        const auto &objects = report->pages.at(0)->bands.at(0)->objects;
        QCOMPARE(objects.size(), std::size_t(2));
        QCOMPARE(objects[0]->kind, ObjectKind::Line);
        QCOMPARE(objects[0]->frame.width, 2.0);
        QCOMPARE(objects[1]->kind, ObjectKind::Shape);
        QCOMPARE(objects[1]->shape, ShapeKind::Ellipse);
        QCOMPARE(objects[1]->fill, QColor(255, 0, 0));
    }

    // Only a value that is not UTF-8 is read in the code page: the rest of
    // the file keeps its Russian text.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("texts");
        // These byte strings are not UTF-8, and the texts column gives what each one must read as.
        const QByteArray protocolCp1251("\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB");
        const QByteArray copyCp1251("\xEA\xEE\xEF\xE8\xFF");
        // A memo value that is invalid UTF-8 is read in the code page, even though the file is
        // declared UTF-8.
        QTest::newRow("code-page memo under a UTF-8 declaration")
            << wrap("<TfrxMemoView Text=\"" + protocolCp1251 + "\"/>") << QStringList{QStringLiteral("Протокол")};
        // Only the printer attribute is invalid UTF-8; both memos must still come out as written.
        QTest::newRow("code-page printer name beside UTF-8 memos")
            << wrap("<TfrxMemoView Text=\"Протокол\"/><TfrxMemoView Text=\"Прибор\"/>")
                   .replace("<TfrxReport>", "<TfrxReport PrintOptions.Printer=\"Canon (" + copyCp1251 + " 1)\">")
            << QStringList{QStringLiteral("Протокол"), QStringLiteral("Прибор")};
        QTest::newRow("code-page memo beside a UTF-8 memo")
            << wrap("<TfrxMemoView Text=\"" + protocolCp1251 + "\"/><TfrxMemoView Text=\"№ теста\"/>")
            << QStringList{QStringLiteral("Протокол"), QStringLiteral("№ теста")};
        // With the code page declared for the whole file, the reader uses that declaration for
        // every value.
        QTest::newRow("whole file declared in the code page")
            << wrap("<TfrxMemoView Text=\"" + protocolCp1251 + "\"/>").replace("utf-8", "windows-1251")
            << QStringList{QStringLiteral("Протокол")};
        // A UTF-8 byte-order mark before the declaration must not break reading.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + wrap("<TfrxMemoView Text=\"Протокол\"/>")
                                         << QStringList{QStringLiteral("Протокол")};
        // The declaration line plus its newline is 39 bytes, so mid(39) starts the content at
        // <TfrxReport>.
        QTest::newRow("no declaration") << wrap("<TfrxMemoView Text=\"Протокол\"/>").mid(39)
                                        << QStringList{QStringLiteral("Протокол")};
    }
    void encodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, texts);
        const auto report = readTemplate(content);
        QStringList read;
        for (const auto &object : report->pages.at(0)->bands.at(0)->objects)
            read.append(object->text);
        // Objects come back in file order, which is the order of the expected list.
        QCOMPARE(read, texts);
    }

    // A broken file is refused at the place of the fault, also after a value
    // read in the code page.
    void brokenMarkupNamesLineAndColumn()
    {
        const QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n"
                                   "<TfrxReportPage Name=\"\xCF\xF0\">\n<TfrxMasterData Name=\"MasterData1\">\n"
                                   "  <TfrxMemoView Text=\"x\" <\n</TfrxMasterData></TfrxReportPage></TfrxReport>";
        try {
            readTemplate(content);
            QFAIL("no error raised");
        } catch (const ReportError &error) {
            // The message must still give the position of the fault in the original file after a
            // value has been read in the code page.
            QVERIFY2(error.message().contains(QStringLiteral("строка 5, позиция 26")), qPrintable(error.message()));
        }
    }

    void unknownConstructsAreSkipped()
    {
        // The markup mixes unsupported pages, bands, objects, child elements and attributes with
        // the supported ones, and reading must skip the unsupported ones without failing.
        const QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<TfrxReport Version=\"4.9\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin end.\" PropData=\"0A0B\">\n"
            " <Datasets><item DataSet=\"frxMainDBDataset\" DataSetName=\"frxMainDBDataset\"/></Datasets>\n"
            " <Variables><item Name=\"x\" Value=\"1\"/></Variables>\n"
            " <TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
            " <TfrxReportPage Name=\"Page1\" Orientation=\"poLandscape\" PaperSize=\"9\" SomethingNew=\"1\">\n"
            "  <TfrxGroupHeader Name=\"Group\" Height=\"20\" Condition=\"x\"><TfrxMemoView Text=\"g\"/></TfrxGroupHeader>\n"
            "  <TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSetName=\"frxMainDBDataset\" RowCount=\"0\">\n"
            "   <TfrxPictureView Name=\"Logo\" Width=\"10\" Height=\"10\"><Picture.PropData>00</Picture.PropData></TfrxPictureView>\n"
            "   <TfrxBarCodeView Name=\"Code\"/>\n"
            "   <TfrxMemoView Name=\"Cell\" Unknown.Attribute=\"1\" Text=\"x\"><Highlight Condition=\"1\"/></TfrxMemoView>\n"
            "  </TfrxMasterData>\n"
            "  <TfrxFancyBand Name=\"Fancy\"/>\n"
            " </TfrxReportPage>\n"
            " <TfrxDialogPage Name=\"Dialog\"><TfrxButtonControl Name=\"Ok\"/></TfrxDialogPage>\n"
            "</TfrxReport>";
        const auto report = readTemplate(content);
        // The data page and the dialog page are dropped, leaving only the report page.
        QCOMPARE(report->pages.size(), std::size_t(1));
        const ReportPage &page = *report->pages[0];
        QVERIFY(page.landscape);
        // PaperSize 9 in landscape is expected to give width 297 and height 210.
        QCOMPARE(page.paperWidth, 297.0);
        QCOMPARE(page.paperHeight, 210.0);
        // The group header and MasterData1 remain, and the unknown band is skipped.
        QCOMPARE(page.bands.size(), std::size_t(2));
        QCOMPARE(page.bands[0]->kind, BandKind::GroupHeader);
        QCOMPARE(page.bands[0]->condition, QStringLiteral("x"));
        // find() looks a name up across the whole template; the cast checks that MasterData1 came
        // back as a band.
        auto *data = dynamic_cast<ReportBand *>(report->find(QStringLiteral("MasterData1")));
        QVERIFY(data);
        QCOMPARE(data->datasetName, QStringLiteral("frxMainDBDataset"));
        // The barcode is dropped, leaving the picture and the memo in file order; the memo's
        // unknown attribute and Highlight child do not stop it being read.
        QCOMPARE(data->objects.size(), std::size_t(2));
        QCOMPARE(data->objects[1]->name, QStringLiteral("Cell"));
        // A picture whose data is no picture is kept, empty, with the reason.
        QCOMPARE(data->objects[0]->kind, ObjectKind::Picture);
        QVERIFY(data->objects[0]->picture.isNull());
        QVERIFY(!data->objects[0]->pictureError.isEmpty());
    }

    void unreadableContentThrows_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // Bytes that look like a zip archive, not XML.
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary");
        QTest::newRow("another XML vocabulary") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
        // Cut at 120 bytes, the wrapped template ends inside the page tag, so the closing tags are
        // missing.
        QTest::newRow("cut off") << wrap("<TfrxMemoView Text=\"x\"/>").left(120);
    }
    void unreadableContentThrows()
    {
        QFETCH(QByteArray, content);
        try {
            readTemplate(content);
            QFAIL("no error raised");
        } catch (const ReportError &error) {
            // Only a non-empty message is required; the wording may differ between these kinds of
            // fault.
            QVERIFY(!error.message().isEmpty());
        }
    }

    // Numbers no real template holds: printing a band two thousand million
    // times, or converting 1e308 to an integer, must not follow.
    void numbersOutOfRangeRefuseTheTemplate_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("attribute");
        const QByteArray band = "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MasterData1\" ";
        const QByteArray end = "/></TfrxReportPage></TfrxReport>";
        QTest::newRow("RowCount 2147483647") << band + "RowCount=\"2147483647\"" + end << QStringLiteral("RowCount");
        QTest::newRow("RowCount 1e12") << band + "RowCount=\"1e12\"" + end << QStringLiteral("RowCount");
        QTest::newRow("negative RowCount") << band + "RowCount=\"-5\"" + end << QStringLiteral("RowCount");
        // wrap places the attribute on the page tag.
        QTest::newRow("PaperSize 1e308") << wrap({}, "PaperSize=\"1e308\"") << QStringLiteral("PaperSize");
        QTest::newRow("font style 1e300") << wrap("<TfrxMemoView Font.Style=\"1e300\"/>") << QStringLiteral("Font.Style");
        QTest::newRow("font of -1e9 pixels") << wrap("<TfrxMemoView Font.Height=\"-1e9\"/>") << QStringLiteral("Font.Height");
        QTest::newRow("width of 1e200") << wrap("<TfrxMemoView Width=\"1e200\"/>") << QStringLiteral("Width");
        QTest::newRow("margin of -1e7") << wrap({}, "LeftMargin=\"-1e7\"") << QStringLiteral("LeftMargin");
    }
    void numbersOutOfRangeRefuseTheTemplate()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, attribute);
        try {
            readTemplate(content);
            QFAIL("no error raised");
        } catch (const ReportError &error) {
            // The message must name the rejected attribute in name= form, so the user can find it
            // in the file.
            QVERIFY2(error.message().contains(attribute + QLatin1Char('=')), qPrintable(error.message()));
        }
    }

    void numbersAtTheEdgesOfTheirRangesAreRead()
    {
        // These are the largest values still accepted: all four style bits, and a 2000-pixel
        // height.
        const auto report = readTemplate(wrap("<TfrxMemoView Font.Style=\"15\" Font.Height=\"-2000\"/>",
                                              "PaperSize=\"1000\""));
        const ReportObject &memo = onlyObject(*report);
        QVERIFY(memo.font.bold() && memo.font.italic() && memo.font.underline() && memo.font.strikeOut());
        // A height of 2000 pixels × 0.75 gives 1500 points.
        QCOMPARE(memo.font.pointSizeF(), 1500.0);
        // The raw paper size code is kept in paperSize.
        QCOMPARE(report->pages.at(0)->paperSize, 1000);
    }

    void loadingFromFile()
    {
        QTemporaryDir dir;
        Report report;
        // A missing file is not an error: loadFromFile returns false without throwing, and nothing
        // is loaded.
        QVERIFY(!report.loadFromFile(dir.filePath(QStringLiteral("report.fr3"))));
        QVERIFY(!report.isLoaded());

        QFile good(dir.filePath(QStringLiteral("good.fr3")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(wrap("<TfrxMemoView Name=\"Cell\"/>") );
        good.close();
        QVERIFY(report.loadFromFile(good.fileName()));
        QVERIFY(report.findBand(QStringLiteral("MasterData1")));
        // Looking up the object as "cell" finds "Cell", so object names match regardless of case.
        QVERIFY(report.findObject(QStringLiteral("cell")));
        // findBand finds only bands, so an object's name gives no result.
        QVERIFY(!report.findBand(QStringLiteral("Cell")));

        QFile bad(dir.filePath(QStringLiteral("bad.fr3")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a template");
        bad.close();
        try {
            // Unreadable content throws, unlike a missing file, and the message includes the file
            // path.
            report.loadFromFile(bad.fileName());
            QFAIL("no error raised");
        } catch (const ReportError &error) {
            QVERIFY2(error.message().contains(bad.fileName()), qPrintable(error.message()));
        }
        // The failed load also drops the template loaded before it, so the report is left
        // unloaded.
        QVERIFY(!report.isLoaded());
    }

    void defaultTemplateHasWhatTheProgramNeeds()
    {
        Report report;
        // This is the default template shipped in the source tree, and the program relies on the
        // two bands checked here.
        QVERIFY(report.loadFromFile(testsupport::sourceDir() + QStringLiteral("/platform/report/report.fr3")));
        const ReportBand *data = report.findBand(QStringLiteral("MasterData1"));
        QVERIFY(data);
        QCOMPARE(data->kind, BandKind::MasterData);
        QCOMPARE(data->datasetName, QStringLiteral("frxMainDBDataset"));
        // ReportPageFooter must be a page footer band, not some other object with that name.
        const ReportBand *footer = report.findBand(QStringLiteral("ReportPageFooter"));
        QVERIFY(footer);
        QCOMPARE(footer->kind, BandKind::PageFooter);
    }
};

PROMILOG_TEST_MAIN(TestTemplateReader)
#include "tst_templatereader.moc"
