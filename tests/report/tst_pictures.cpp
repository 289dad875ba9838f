/*
 * Tests how pictures, fills, shapes, lines and framed memos are decoded and drawn. Picture data is
 * built as the hex stream the designer writes and fed to decodePictureData, both readable and
 * broken. Small objects are laid out on a 50 mm page and drawn twice: once with paintPage onto an
 * image and once through writePdf and pdftoppm at 96 dpi. Probes then compare the colour at chosen
 * pixels in both images. A last test counts the images in a PDF with pdfimages and checks that an
 * unreadable picture is named in the report's notes.
 */
#include "MemoryDataset.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "report/PagePainter.h"
#include "report/PageLayout.h"
#include "report/PdfOutput.h"
#include "report/PictureData.h"
#include "report/TemplateReader.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

using namespace reportfixtures;

namespace {

// Lowest byte first, four bytes whatever the value.
QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// One length byte, then the text; only texts shorter than 256 bytes keep their length.
QByteArray shortString(const QByteArray &text)
{
    return char(text.size()) + text;
}

// A solid image of one colour saved in the given format; the default 40 by 20 size is what the
// decoding test expects back.
QByteArray imageFile(const QColor &colour, const char *format, QSize size = QSize(40, 20))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The stream as the designer writes it: the property's name, the binary
// marker, the value's length, then the graphic's class or format tag and
// its data.
QByteArray propData(const QByteArray &tag, const QByteArray &graphic)
{
    const QByteArray value = shortString(tag) + graphic;
    return (shortString("Data") + '\x0A' + littleEndian(quint32(value.size())) + value).toHex().toUpper();
}

QByteArray bitmapData(const QColor &colour)
{
    const QByteArray bmp = imageFile(colour, "BMP");
    // A TBitmap graphic carries the BMP's own length ahead of its bytes, on top of the value's
    // length.
    return propData("TBitmap", littleEndian(quint32(bmp.size())) + bmp);
}

PreparedReport layOut(const QByteArray &objects, std::shared_ptr<ReportTemplate> &source)
{
    // A 50 mm square page with no margins is about 189 px at 96 dpi, the size of the images the
    // probes read.
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" "
                               "PaperWidth=\"50\" PaperHeight=\"50\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" "
                               "BottomMargin=\"0\">"
                               + objects + "</TfrxReportPage></TfrxReport>";
    source = readTemplate(content);
    return layoutReport(source, DatasetList(), {});
}

QImage render(const QByteArray &objects)
{
    std::shared_ptr<ReportTemplate> source;
    const PreparedReport report = layOut(objects, source);
    // 189 px matches the page at 96 dpi, so probe coordinates mean the same here as in the PDF
    // route.
    QImage page(189, 189, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    paintPage(painter, report.pages.at(0));
    return page;
}

// The same page through a PDF, read back at 96 dpi.
QImage renderThroughPdf(const QByteArray &objects)
{
    std::shared_ptr<ReportTemplate> source;
    const PreparedReport report = layOut(objects, source);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    writePdf(report, pdf);
    // -singlefile writes the one page to the given prefix with a .png ending and no page number,
    // which the next line opens.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                     QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    // The conversion gives both routes the same pixel format before colours are compared.
    return QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void decodesWhatDesignersWrite_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("readable");
        QTest::newRow("TBitmap with its own size") << bitmapData(Qt::red) << true;
        QTest::newRow("TPngImage") << propData("TPngImage", imageFile(Qt::red, "PNG")) << true;
        // A leading four-byte size, here 999, that need not match the JPEG's length.
        QTest::newRow("TJPEGImage with a size") << propData("TJPEGImage", littleEndian(999) + imageFile(Qt::red, "JPG")) << true;
        QTest::newRow("format tag PNG") << propData("PNG", imageFile(Qt::red, "PNG")) << true;
        QTest::newRow("not hex") << QByteArray("0954ZZ") << false;
        // The first 60 hex characters only, so the graphic stops partway.
        QTest::newRow("cut short") << propData("TPngImage", imageFile(Qt::red, "PNG")).left(60) << false;
        // A declared length far beyond the bytes that follow must be refused.
        QTest::newRow("length beyond the data") << QByteArray("0444617461") + "0A" + "FFFFFF7F" + "03504E47" << false;
        QTest::newRow("no binary marker") << QByteArray("044461746107") << false;
        // A metafile is not readable and must come back with an error.
        QTest::newRow("a metafile") << propData("TMetafile", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0')) << false;
    }
    void decodesWhatDesignersWrite()
    {
        QFETCH(QByteArray, hex);
        QFETCH(bool, readable);
        const DecodedPicture picture = decodePictureData(QString::fromLatin1(hex));
        // Exactly one of the two holds: an image, or an error message.
        QCOMPARE(!picture.image.isNull(), readable);
        QCOMPARE(picture.error.isEmpty(), readable);
        if (readable) {
            QCOMPARE(picture.image.size(), QSize(40, 20));
            // The tolerance of 8 on the red channel lets the lossy JPEG pass.
            QVERIFY(qAbs(picture.image.pixelColor(20, 10).red() - 255) < 8);
        }
    }

    // Probes on a page drawn at 96 dpi: the colour expected at each point.
    void drawsFillsShapesAndPictures_data()
    {
        QTest::addColumn<QByteArray>("objects");
        QTest::addColumn<QList<QPoint>>("probes");
        QTest::addColumn<QList<QColor>>("colours");
        const QColor red(255, 0, 0);
        const QColor grey(0xC0, 0xC0, 0xC0);
        const QColor white(Qt::white);
        // A 120 px box around the 40 by 20 bitmap; each row below finishes the tag with its own
        // attributes.
        const QByteArray picture = "<TfrxPictureView Left=\"0\" Top=\"0\" Width=\"120\" Height=\"120\" Picture.PropData=\""
                                   + bitmapData(red) + "\" ";
        // Keeping the 2:1 proportions in a 120 px box gives 120 by 60 at the top, so (60,100)
        // stays white.
        QTest::newRow("stretched keeping proportions: 120 x 60 at the top")
            << picture + "/>" << QList<QPoint>{{110, 50}, {60, 100}} << QList<QColor>{red, white};
        QTest::newRow("stretched without proportions fills the box")
            << picture + "KeepAspectRatio=\"False\"/>" << QList<QPoint>{{110, 110}} << QList<QColor>{red};
        // At its own size the bitmap covers 0..40 by 0..20: (35,15) is inside, (50,30) outside.
        QTest::newRow("own size at the corner")
            << picture + "Stretched=\"False\"/>" << QList<QPoint>{{35, 15}, {50, 30}} << QList<QColor>{red, white};
        // Centred in the box the 40 by 20 bitmap covers x 40..80 and y 50..70, so (60,60) is red
        // and (10,10) white.
        QTest::newRow("own size, centred")
            << picture + "Stretched=\"False\" Center=\"True\"/>" << QList<QPoint>{{60, 60}, {10, 10}} << QList<QColor>{red, white};
        QTest::newRow("Fill.BackColor instead of Color")
            << QByteArray("<TfrxMemoView Width=\"100\" Height=\"40\" Fill.BackColor=\"12632256\" Text=\"\"/>")
            << QList<QPoint>{{50, 20}} << QList<QColor>{grey};
        QTest::newRow("clear fill style")
            << QByteArray("<TfrxMemoView Width=\"100\" Height=\"40\" Fill.BackColor=\"12632256\" Fill.Style=\"bsClear\"/>")
            << QList<QPoint>{{50, 20}} << QList<QColor>{white};
        // (3,3) lies outside the ellipse, inside its box.
        QTest::newRow("filled ellipse leaves its corners")
            << QByteArray("<TfrxShapeView Width=\"100\" Height=\"100\" Shape=\"skEllipse\" Fill.BackColor=\"255\"/>")
            << QList<QPoint>{{50, 50}, {3, 3}} << QList<QColor>{red, white};
        QTest::newRow("diamond")
            << QByteArray("<TfrxShapeView Width=\"100\" Height=\"100\" Shape=\"skDiamond\" Color=\"255\"/>")
            << QList<QPoint>{{50, 50}, {10, 10}} << QList<QColor>{red, white};
        const QColor blue(0, 0, 255);
        // The box spans 20..120 by 20..80; probes on its edges expect the frame's colour, and
        // (126,50) lies past the 4 px frame.
        QTest::newRow("rectangle: the fill inside a wide frame of its own colour")
            << QByteArray("<TfrxShapeView Left=\"20\" Top=\"20\" Width=\"100\" Height=\"60\" Shape=\"skRectangle\" "
                          "Fill.BackColor=\"255\" Frame.Color=\"16711680\" Frame.Width=\"4\"/>")
            << QList<QPoint>{{70, 50}, {20, 50}, {70, 80}, {10, 10}, {126, 50}} << QList<QColor>{red, blue, blue, white, white};
        // The corners' radius is a tenth of the half side: 8 of 160.
        QTest::newRow("rounded rectangle: corners cut, less than an ellipse's")
            << QByteArray("<TfrxShapeView Width=\"160\" Height=\"160\" Shape=\"skRoundRectangle\" Fill.BackColor=\"255\" "
                          "Frame.Color=\"16711680\"/>")
            << QList<QPoint>{{80, 80}, {1, 1}, {6, 6}, {153, 153}} << QList<QColor>{red, white, red, red};
        // The centre is on the line, while (20,20) and (80,80) are not, so it joins the other two
        // corners; white there also shows that no fill is painted.
        QTest::newRow("diagonal line takes the frame, never a fill")
            << QByteArray("<TfrxShapeView Width=\"100\" Height=\"100\" Shape=\"skDiagonal1\" Fill.BackColor=\"16711680\" "
                          "Frame.Color=\"255\" Frame.Width=\"3\"/>")
            << QList<QPoint>{{50, 50}, {20, 20}, {80, 80}} << QList<QColor>{red, white, white};
        // A 4 px line at y 40 covers 40 and 41 but not 46, and starts at x 10, so (5,40) stays
        // white.
        QTest::newRow("line object in its frame's colour and width")
            << QByteArray("<TfrxLineView Left=\"10\" Top=\"40\" Width=\"150\" Height=\"0\" Frame.Typ=\"4\" "
                          "Frame.Color=\"255\" Frame.Width=\"4\"/>")
            << QList<QPoint>{{80, 40}, {80, 41}, {80, 46}, {5, 40}} << QList<QColor>{red, red, white, white};
        // A large block glyph in the text colour fills the centre, while the probes on the frame's
        // edges expect the frame's colour.
        QTest::newRow("framed memo: text colour and frame colour apart")
            << QByteArray("<TfrxMemoView Left=\"10\" Top=\"10\" Width=\"160\" Height=\"160\" Frame.Typ=\"15\" "
                          "Frame.Color=\"16711680\" Frame.Width=\"4\" Font.Name=\"Arial\" Font.Height=\"-150\" "
                          "Font.Color=\"255\" HAlign=\"haCenter\" VAlign=\"vaCenter\" Text=\"█\"/>")
            << QList<QPoint>{{90, 90}, {10, 90}, {90, 10}} << QList<QColor>{red, blue, blue};
    }
    void drawsFillsShapesAndPictures()
    {
        QFETCH(QByteArray, objects);
        QFETCH(QList<QPoint>, probes);
        QFETCH(QList<QColor>, colours);
        // On the screen's painter and in the PDF alike.
        for (const auto &[output, page] : {std::pair{"painted", render(objects)}, std::pair{"PDF", renderThroughPdf(objects)}}) {
            // Only a lower bound on the size is checked, enough to keep every probe inside the
            // image.
            QVERIFY2(page.width() >= 189 && page.height() >= 189, output);
            for (int i = 0; i < probes.size(); ++i) {
                const QColor seen = page.pixelColor(probes[i]);
                // The summed channel difference below 24 allows for antialiasing and PDF
                // rasterising.
                QVERIFY2(qAbs(seen.red() - colours[i].red()) + qAbs(seen.green() - colours[i].green())
                                 + qAbs(seen.blue() - colours[i].blue()) < 24,
                         qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                        .arg(QLatin1String(output))
                                        .arg(probes[i].x())
                                        .arg(probes[i].y())
                                        .arg(seen.name())));
            }
        }
    }

    // A logo in the title, a seal on the page itself and a picture that
    // cannot be read: the PDF holds the two, the third is named in a note.
    void picturesReachThePdf()
    {
        // Default paper; the Broken picture gives its data as a child element that cannot be
        // decoded, while the seal sits on the page outside any band.
        const QByteArray content =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
            "<TfrxReportTitle Name=\"Title\" Height=\"80\">"
            "<TfrxPictureView Name=\"Logo\" Width=\"80\" Height=\"40\" Picture.PropData=\"" + propData("TPngImage", imageFile(Qt::blue, "PNG")) + "\"/>"
            "<TfrxPictureView Name=\"Broken\" Left=\"100\" Width=\"80\" Height=\"40\"><Picture.PropData>0444617461</Picture.PropData></TfrxPictureView>"
            "<TfrxMemoView Left=\"200\" Width=\"300\" Height=\"20\" Text=\"Протокол\"/></TfrxReportTitle>"
            "<TfrxPictureView Name=\"Seal\" Left=\"500\" Top=\"900\" Width=\"100\" Height=\"100\" Picture.PropData=\""
            + bitmapData(Qt::darkGreen) + "\"/></TfrxReportPage></TfrxReport>";
        std::shared_ptr<ReportTemplate> source = readTemplate(content);
        const PreparedReport report = layoutReport(source, DatasetList(), {});
        // The unreadable picture is not an error: it yields one note, naming it in guillemets.
        QCOMPARE(report.notes.size(), 1);
        QVERIFY2(report.notes.first().contains(QStringLiteral("«Broken»")), qPrintable(report.notes.first()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pictures.pdf"));
        writePdf(report, pdf);
        // pdfimages -list prints two header lines before one line per image; mid(2) drops them.
        const QStringList images = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       .mid(2);
        QCOMPARE(images.size(), 2);
        // The memo's text still reaches the PDF next to the pictures.
        QVERIFY(QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})).contains(QStringLiteral("Протокол")));
    }
};

PROMILOG_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
