/*
 * Turns a template's bytes into a ReportTemplate: decodeTemplate makes text, a stream reader walks
 * the elements, and the readers for the report, pages, bands and objects each consume their
 * element up to its end tag, so the caller's next readNextStartElement lands on the following
 * sibling. Attribute values go through Attributes, which returns fallbacks for absent or
 * unparsable values and throws ReportError when a number lies outside its reportlimits range.
 * Unknown elements are skipped rather than refused; only a root other than TfrxReport, an XML
 * error or an empty document stop the read.
 */
#include "report/TemplateReader.h"

#include "report/PictureData.h"
#include "report/ReportError.h"
#include "report/ReportLimits.h"
#include "report/TemplateDecoding.h"
#include "report/TemplateValues.h"

#include <QPageSize>
#include <QXmlStreamReader>

using namespace templatevalues;

namespace {

// Holds its own copy of one element's attribute list, so readPicture can still consult it after
// moving the reader into the element's children.
class Attributes {
public:
    explicit Attributes(const QXmlStreamAttributes &attributes) : attributes_(attributes) {}

    // An absent attribute gives an empty view, which matches none of the names compared against
    // below, so those readers fall to their defaults.
    QStringView raw(QLatin1String name) const { return attributes_.value(name); }
    bool has(QLatin1String name) const { return attributes_.hasAttribute(name); }

    QString text(QLatin1String name, const QString &fallback = {}) const
    {
        return has(name) ? raw(name).toString() : fallback;
    }
    // A value outside its range refuses the whole template.
    double number(QLatin1String name, double fallback) const
    {
        // When templatevalues::number gives no value the fallback is returned without the range
        // check.
        const std::optional<double> value = templatevalues::number(raw(name));
        if (!value)
            return fallback;
        // The range is looked up by attribute name: RowCount="20000" is outside 0 to 10000 and
        // throws, while Left="20000" is inside the general range of plus or minus a million.
        const reportlimits::Range range = reportlimits::rangeOf(name);
        if (*value < range.lowest || *value > range.highest)
            throw ReportError(QStringLiteral("Значение %1=\"%2\" в шаблоне отчёта вне допустимых пределов (от %3 до %4).")
                                  .arg(name, raw(name).toString())
                                  .arg(range.lowest)
                                  .arg(range.highest));
        return *value;
    }
    bool boolean(QLatin1String name, bool fallback) const
    {
        return templatevalues::boolean(raw(name)).value_or(fallback);
    }
    QColor colour(QLatin1String name, const QColor &fallback, const QColor &systemColour) const
    {
        // An absent colour keeps the fallback without calling the parser; a present value the
        // parser cannot read falls back as well.
        if (!has(name))
            return fallback;
        return templatevalues::colour(raw(name), systemColour).value_or(fallback);
    }

private:
    QXmlStreamAttributes attributes_;
};

// Missing coordinates default to zero, and each one passes the range check, so an enormous Width
// ends the whole load.
QRectF geometry(const Attributes &a)
{
    return QRectF(a.number(QLatin1String("Left"), 0), a.number(QLatin1String("Top"), 0),
                  a.number(QLatin1String("Width"), 0), a.number(QLatin1String("Height"), 0));
}

void readComponent(ReportComponent &component, const Attributes &a)
{
    component.name = a.text(QLatin1String("Name"));
    component.visible = a.boolean(QLatin1String("Visible"), true);
}

void readFont(ReportObject &object, const Attributes &a)
{
    // Font.Name goes through fontFamilies, keeping the current family (Arial by default) when it
    // is absent.
    object.font.setFamilies(fontFamilies(a.text(QLatin1String("Font.Name"), object.font.family())));
    // Font.Height is used when both it and Font.Size are present; a converted size that is not
    // positive keeps the previous one.
    if (a.has(QLatin1String("Font.Height"))) {
        const double points = pointsFromHeight(a.number(QLatin1String("Font.Height"), -13));
        if (points > 0)
            object.font.setPointSizeF(points);
    } else if (a.has(QLatin1String("Font.Size"))) {
        const double points = a.number(QLatin1String("Font.Size"), 10);
        if (points > 0)
            object.font.setPointSizeF(points);
    }
    // Font.Style is a bit set held to 0 to 15 by its range: 1 bold, 2 italic, 4 underline, 8
    // strike-out, so 5 gives bold underlined text.
    const int style = int(a.number(QLatin1String("Font.Style"), 0));
    object.font.setBold(style & 1);
    object.font.setItalic(style & 2);
    object.font.setUnderline(style & 4);
    object.font.setStrikeOut(style & 8);
    object.textColor = a.colour(QLatin1String("Font.Color"), Qt::black, Qt::black);
    // An invalid colour from the parser is replaced by black so the text colour is always valid.
    if (!object.textColor.isValid())
        object.textColor = Qt::black;
}

// Any name not listed, or none, gives a solid line.
Qt::PenStyle penStyle(QStringView name)
{
    if (name == QLatin1String("fsDash"))
        return Qt::DashLine;
    if (name == QLatin1String("fsDot"))
        return Qt::DotLine;
    if (name == QLatin1String("fsDashDot"))
        return Qt::DashDotLine;
    if (name == QLatin1String("fsDashDotDot"))
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

void readFrame(FrameStyle &frame, const Attributes &a)
{
    // A Frame.Typ value that frameSides cannot read gives no sides.
    frame.sides = frameSides(a.raw(QLatin1String("Frame.Typ"))).value_or(0);
    frame.width = a.number(QLatin1String("Frame.Width"), 1);
    frame.color = a.colour(QLatin1String("Frame.Color"), Qt::black, Qt::black);
    frame.penStyle = penStyle(a.raw(QLatin1String("Frame.Style")));
}

void readDisplayFormat(DisplayFormat &format, const Attributes &a)
{
    // Any kind other than fkNumeric or fkDateTime leaves the default Text.
    const QStringView kind = a.raw(QLatin1String("DisplayFormat.Kind"));
    if (kind == QLatin1String("fkNumeric"))
        format.kind = DisplayFormat::Kind::Numeric;
    else if (kind == QLatin1String("fkDateTime"))
        format.kind = DisplayFormat::Kind::DateTime;
    format.formatStr = a.text(QLatin1String("DisplayFormat.FormatStr"));
    // A missing separator keeps the comma default.
    format.decimalSeparator =
        a.text(QLatin1String("DisplayFormat.DecimalSeparator"), format.decimalSeparator);
}

// Names not in the table, and an absent style, give no hatch pattern.
Qt::BrushStyle hatchStyle(QStringView name)
{
    static const struct {
        const char *name;
        Qt::BrushStyle style;
    } styles[] = {{"bsHorizontal", Qt::HorPattern}, {"bsVertical", Qt::VerPattern},
                  {"bsFDiagonal", Qt::FDiagPattern}, {"bsBDiagonal", Qt::BDiagPattern},
                  {"bsCross", Qt::CrossPattern},     {"bsDiagCross", Qt::DiagCrossPattern}};
    for (const auto &entry : styles)
        if (name == QLatin1String(entry.name))
            return entry.style;
    return Qt::NoBrush;
}

// Older designers write the background as Color, newer ones as a fill with a
// style: solid (the default), clear, or a hatch drawn in ForeColor.
void readFill(ReportObject &object, const Attributes &a)
{
    // Color is read first and Fill.BackColor overrides it when present; with neither the fill
    // stays invalid, which means transparent.
    object.fill = a.colour(QLatin1String("Color"), QColor(), Qt::white);
    object.fill = a.colour(QLatin1String("Fill.BackColor"), object.fill, Qt::white);
    const QStringView style = a.raw(QLatin1String("Fill.Style"));
    // bsClear drops any colour read above and leaves the hatch unset.
    if (style == QLatin1String("bsClear")) {
        object.fill = QColor();
        return;
    }
    // Any other style keeps the background and adds a hatch only for a listed pattern name.
    object.hatch = hatchStyle(style);
    object.hatchColour = a.colour(QLatin1String("Fill.ForeColor"), Qt::black, Qt::black);
}

std::unique_ptr<ReportObject> readMemo(const Attributes &a)
{
    auto memo = std::make_unique<ReportObject>();
    memo->kind = ObjectKind::Memo;
    // Text wins whenever the attribute exists, even empty; Memo.Text is read only when Text is
    // absent.
    memo->text = a.has(QLatin1String("Text")) ? a.text(QLatin1String("Text"))
                                              : a.text(QLatin1String("Memo.Text"));
    memo->allowExpressions = a.boolean(QLatin1String("AllowExpressions"), true);
    readFont(*memo, a);
    readFill(*memo, a);
    readFrame(memo->frame, a);
    const QStringView h = a.raw(QLatin1String("HAlign"));
    // Unrecognised alignment names fall to Left and Top.
    memo->hAlign = h == QLatin1String("haRight")    ? HAlign::Right
                   : h == QLatin1String("haCenter") ? HAlign::Center
                   : h == QLatin1String("haBlock")  ? HAlign::Block
                                                    : HAlign::Left;
    const QStringView v = a.raw(QLatin1String("VAlign"));
    memo->vAlign = v == QLatin1String("vaBottom")   ? VAlign::Bottom
                   : v == QLatin1String("vaCenter") ? VAlign::Center
                                                    : VAlign::Top;
    memo->wordWrap = a.boolean(QLatin1String("WordWrap"), true);
    // Gaps have no range of their own, so any value within a million is accepted.
    memo->gapX = a.number(QLatin1String("GapX"), 2);
    memo->gapY = a.number(QLatin1String("GapY"), 1);
    readDisplayFormat(memo->format, a);
    return memo;
}

std::unique_ptr<ReportObject> readLine(const Attributes &a)
{
    auto line = std::make_unique<ReportObject>();
    line->kind = ObjectKind::Line;
    readFrame(line->frame, a);
    return line;
}

std::unique_ptr<ReportObject> readShape(const Attributes &a)
{
    auto shape = std::make_unique<ReportObject>();
    shape->kind = ObjectKind::Shape;
    readFrame(shape->frame, a);
    readFill(*shape, a);
    static const struct {
        const char *name;
        ShapeKind kind;
    } kinds[] = {{"skRoundRectangle", ShapeKind::RoundRectangle}, {"skEllipse", ShapeKind::Ellipse},
                 {"skTriangle", ShapeKind::Triangle},             {"skDiamond", ShapeKind::Diamond},
                 {"skDiagonal1", ShapeKind::Diagonal1},           {"skDiagonal2", ShapeKind::Diagonal2}};
    // An unknown or absent Shape leaves the default Rectangle.
    const QStringView kind = a.raw(QLatin1String("Shape"));
    for (const auto &entry : kinds)
        if (kind == QLatin1String(entry.name))
            shape->shape = entry.kind;
    return shape;
}

// Unlike the other object readers it consumes the element's children itself, because picture data
// may come as an attribute or as a child element.
std::unique_ptr<ReportObject> readPicture(QXmlStreamReader &xml, const Attributes &a)
{
    auto picture = std::make_unique<ReportObject>();
    picture->kind = ObjectKind::Picture;
    readFrame(picture->frame, a);
    readFill(*picture, a);
    picture->stretched = a.boolean(QLatin1String("Stretched"), true);
    picture->keepAspectRatio = a.boolean(QLatin1String("KeepAspectRatio"), true);
    picture->center = a.boolean(QLatin1String("Center"), false);
    QString data = a.text(QLatin1String("Picture.PropData"));
    // A Picture.PropData child overrides the attribute, the last one winning if there are several;
    // any other child is skipped whole, so the loop ends on the picture's end tag.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Picture.PropData"))
            data = xml.readElementText(QXmlStreamReader::SkipChildElements);
        else
            xml.skipCurrentElement();
    }
    // Blank data leaves the picture null with no error; otherwise a failed decode keeps its reason
    // in pictureError.
    if (!data.trimmed().isEmpty()) {
        const DecodedPicture decoded = decodePictureData(data);
        picture->picture = decoded.image;
        picture->pictureError = decoded.error;
    }
    return picture;
}

// TfrxSysMemoView is read as an ordinary memo; any element not listed gives nullptr and is dropped
// by the caller.
std::unique_ptr<ReportObject> readSimpleObject(QStringView element, const Attributes &a)
{
    if (element == QLatin1String("TfrxMemoView") || element == QLatin1String("TfrxSysMemoView"))
        return readMemo(a);
    if (element == QLatin1String("TfrxLineView"))
        return readLine(a);
    if (element == QLatin1String("TfrxShapeView"))
        return readShape(a);
    return nullptr;
}

// Reads the object the reader stands on, up to its end element; nullptr
// for an element that is no object the engine draws.
std::unique_ptr<ReportObject> readObject(QXmlStreamReader &xml)
{
    // element is a view of the reader's current name, so every comparison on it is made before the
    // reader moves on.
    const Attributes a(xml.attributes());
    const QStringView element = xml.name();
    std::unique_ptr<ReportObject> object;
    if (element == QLatin1String("TfrxPictureView")) {
        object = readPicture(xml, a);
    } else {
        object = readSimpleObject(element, a);
        // Every element that is not a picture, object or not, is skipped to its end tag here so
        // the caller's loop continues with the next sibling.
        xml.skipCurrentElement();
    }
    // Name, visibility and geometry are read only for recognised objects, so an unknown element's
    // out-of-range numbers never throw.
    if (object) {
        readComponent(*object, a);
        object->geometry = geometry(a);
    }
    return object;
}

BandKind bandKind(QStringView element)
{
    static const struct {
        const char *element;
        BandKind kind;
    } kinds[] = {
        {"TfrxReportTitle", BandKind::ReportTitle},   {"TfrxPageHeader", BandKind::PageHeader},
        {"TfrxColumnHeader", BandKind::ColumnHeader}, {"TfrxMasterData", BandKind::MasterData},
        {"TfrxPageFooter", BandKind::PageFooter},     {"TfrxReportSummary", BandKind::ReportSummary},
        {"TfrxHeader", BandKind::Header},             {"TfrxFooter", BandKind::Footer},
        {"TfrxGroupHeader", BandKind::GroupHeader},   {"TfrxGroupFooter", BandKind::GroupFooter},
        {"TfrxColumnFooter", BandKind::ColumnFooter}, {"TfrxChild", BandKind::Child},
    };
    for (const auto &entry : kinds)
        if (element == QLatin1String(entry.element))
            return entry.kind;
    // Other marks names that are no known band kind; isBand still accepts a few such names as
    // bands.
    return BandKind::Other;
}

bool isBand(QStringView element)
{
    // These names are read as bands of kind Other.
    static const char *others[] = {"TfrxDetailData", "TfrxSubdetailData", "TfrxOverlay"};
    if (bandKind(element) != BandKind::Other)
        return true;
    for (const char *other : others)
        if (element == QLatin1String(other))
            return true;
    return false;
}

std::unique_ptr<ReportBand> readBand(QXmlStreamReader &xml)
{
    const Attributes a(xml.attributes());
    auto band = std::make_unique<ReportBand>();
    readComponent(*band, a);
    band->kind = bandKind(xml.name());
    band->geometry = geometry(a);
    // DataSetName is used whenever present; DataSet is read only without it.
    band->datasetName = a.has(QLatin1String("DataSetName")) ? a.text(QLatin1String("DataSetName"))
                                                            : a.text(QLatin1String("DataSet"));
    // RowCount is checked against 0 to 10000 before the cast, so it always fits an int.
    band->rowCount = int(a.number(QLatin1String("RowCount"), 0));
    band->childName = a.text(QLatin1String("Child"));
    band->condition = a.text(QLatin1String("Condition"));
    band->keepTogether = a.boolean(QLatin1String("KeepTogether"), false);
    band->startNewPage = a.boolean(QLatin1String("StartNewPage"), false);
    band->reprintOnNewPage = a.boolean(QLatin1String("ReprintOnNewPage"), false);
    band->printOnFirstPage = a.boolean(QLatin1String("PrintOnFirstPage"), true);
    band->printOnLastPage = a.boolean(QLatin1String("PrintOnLastPage"), true);
    // Every child goes through readObject, which consumes it whether or not it is an object, so
    // the loop ends on the band's end tag.
    while (xml.readNextStartElement())
        if (auto object = readObject(xml))
            band->objects.push_back(std::move(object));
    return band;
}

void readPaper(ReportPage &page, const Attributes &a)
{
    // The code goes through QPageSize::id; one it does not know keeps 210 by 297 millimetres.
    page.paperSize = int(a.number(QLatin1String("PaperSize"), 9));
    page.landscape = a.raw(QLatin1String("Orientation")) == QLatin1String("poLandscape");
    QSizeF paper(210, 297);
    const QPageSize known(QPageSize::id(page.paperSize));
    if (known.isValid())
        paper = known.size(QPageSize::Millimeter);
    // Landscape swaps the looked-up size before it serves as the fallback for PaperWidth and
    // PaperHeight.
    if (page.landscape)
        paper.transpose();
    page.paperWidth = a.number(QLatin1String("PaperWidth"), paper.width());
    page.paperHeight = a.number(QLatin1String("PaperHeight"), paper.height());
    // The sides are then ordered to agree with the orientation: landscape with PaperWidth 210 and
    // PaperHeight 297 becomes 297 by 210, while equal sides are never swapped.
    if (page.landscape != (page.paperWidth > page.paperHeight))
        std::swap(page.paperWidth, page.paperHeight);
    // Margins missing from the template default to 10 millimetres each.
    page.leftMargin = a.number(QLatin1String("LeftMargin"), 10);
    page.rightMargin = a.number(QLatin1String("RightMargin"), 10);
    page.topMargin = a.number(QLatin1String("TopMargin"), 10);
    page.bottomMargin = a.number(QLatin1String("BottomMargin"), 10);
}

std::unique_ptr<ReportPage> readPage(QXmlStreamReader &xml)
{
    const Attributes a(xml.attributes());
    auto page = std::make_unique<ReportPage>();
    readComponent(*page, a);
    readPaper(*page, a);
    while (xml.readNextStartElement()) {
        // Bands are told apart by element name; anything else goes to readObject, which consumes
        // it.
        if (isBand(xml.name())) {
            page->bands.push_back(readBand(xml));
        } else if (auto object = readObject(xml)) {
            // An object read before any band goes under the bands, one read after the first band
            // goes over them: object, band, object puts one in each list.
            auto &objects = page->bands.empty() ? page->objectsUnder : page->objectsOver;
            objects.push_back(std::move(object));
        }
    }
    return page;
}

// Items whose name starts with a space are the designer's categories.
void readVariables(QXmlStreamReader &xml, std::vector<ReportVariable> &variables)
{
    // Only item elements with a non-empty name not starting with a space become variables, with an
    // absent Value giving an empty expression; each child is skipped whole, so nested items are
    // never read.
    while (xml.readNextStartElement()) {
        const Attributes a(xml.attributes());
        const QString name = a.text(QLatin1String("Name"));
        if (xml.name() == QLatin1String("item") && !name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
            variables.push_back({name, a.text(QLatin1String("Value"))});
        xml.skipCurrentElement();
    }
}

QString notATemplate()
{
    return QStringLiteral("Файл не является шаблоном отчёта.");
}

std::unique_ptr<ReportTemplate> parse(QXmlStreamReader &xml)
{
    // No first element gives nullptr; readTemplate then reports the XML error if there is one, or
    // says the file is no template.
    if (!xml.readNextStartElement())
        return nullptr;
    if (xml.name() != QLatin1String("TfrxReport"))
        throw ReportError(notATemplate());
    auto report = std::make_unique<ReportTemplate>();
    // Only pages and Variables are read, pages kept in file order; any other child of the root is
    // skipped whole.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("TfrxReportPage"))
            report->pages.push_back(readPage(xml));
        else if (xml.name() == QLatin1String("Variables"))
            readVariables(xml, report->variables);
        else
            xml.skipCurrentElement();
    }
    return report;
}

[[noreturn]] void throwXmlError(const QXmlStreamReader &xml)
{
    // The line and column are where the reader stopped on the error.
    throw ReportError(QStringLiteral("Файл повреждён или не является шаблоном отчёта "
                                     "(строка %1, позиция %2).")
                          .arg(xml.lineNumber())
                          .arg(xml.columnNumber()));
}

} // namespace

std::unique_ptr<ReportTemplate> readTemplate(const QByteArray &content)
{
    // The reader gets text that decodeTemplate has already decoded from the bytes.
    QXmlStreamReader xml(decodeTemplate(content));
    auto report = parse(xml);
    // The error check comes before the null check: on an error parse's loops end early and may
    // return a template built from the part read before it, which is discarded here in favour of
    // the located message.
    if (xml.hasError())
        throwXmlError(xml);
    if (!report)
        throw ReportError(notATemplate());
    return report;
}
