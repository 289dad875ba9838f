#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// The loaded template. Geometry is kept in the template's own unit, pixels at
// 96 dpi; paper and margins in millimetres.

inline constexpr double PixelsPerMillimetre = 96.0 / 25.4;

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    Header,      // the data band's own header (column titles)
    Footer,      // the data band's own footer (totals)
    GroupHeader,
    GroupFooter,
    ColumnFooter,
    PageFooter,
    ReportSummary,
    Child,       // printed only after the band that names it
    Other
};
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
enum class ObjectKind { Memo, Line, Shape, Picture };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

struct FrameStyle {
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int sides = 0;
    double width = 1;
    QColor color = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine;
};

struct DisplayFormat {
    enum class Kind { Text, Numeric, DateTime };
    Kind kind = Kind::Text;
    QString formatStr;
    QString decimalSeparator = QStringLiteral(",");
};

struct ReportComponent {
    virtual ~ReportComponent() = default;
    QString name;
    bool visible = true;
};

struct ReportObject : ReportComponent {
    ObjectKind kind = ObjectKind::Memo;
    QRectF geometry; // relative to the band
    QString text;
    bool allowExpressions = true;
    QFont font = defaultFont();
    QColor textColor = Qt::black;
    QColor fill; // invalid: transparent
    QColor hatchColour;
    Qt::BrushStyle hatch = Qt::NoBrush; // a pattern over the fill
    FrameStyle frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;
    DisplayFormat format;
    ShapeKind shape = ShapeKind::Rectangle;
    QImage picture;       // null when there is none or it could not be read
    QString pictureError; // why a picture that is there could not be read
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;

    static QFont defaultFont()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        return font;
    }
};

struct ReportBand : ReportComponent {
    BandKind kind = BandKind::Other;
    QRectF geometry; // Top is only the designer's place; the kind decides the order
    QString datasetName;
    int rowCount = 0;
    QString childName;  // the child band printed right after this one
    QString condition;  // a group header's expression; a new value starts a group
    bool keepTogether = false;
    bool startNewPage = false;
    bool reprintOnNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    std::vector<std::unique_ptr<ReportObject>> objects;
};

struct ReportPage : ReportComponent {
    double paperWidth = 210;
    double paperHeight = 297;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    int paperSize = 9;
    bool landscape = false;
    std::vector<std::unique_ptr<ReportBand>> bands;
    // Objects placed on the page itself: on every page at their place, under
    // the bands when they come before the first band, over them otherwise.
    std::vector<std::unique_ptr<ReportObject>> objectsUnder;
    std::vector<std::unique_ptr<ReportObject>> objectsOver;
};

// A variable of the report: its value is an expression.
struct ReportVariable {
    QString name;
    QString expression;
};

struct ReportTemplate {
    std::vector<std::unique_ptr<ReportPage>> pages;
    std::vector<ReportVariable> variables;

    // Any named page, band or object; nullptr when there is none.
    ReportComponent *find(const QString &name) const;
};
