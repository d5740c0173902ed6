// Builds the program's own pictures and its sample collection at build time:
// "images/ctstamp01.png" .. "images/ctstamp07.png" (the database icons the
// database settings offer), "images/logo.png" (the About box and the program
// icon), the three pictures of the new-database chooser ("images/new-web.png",
// "images/new-gen.png", "images/new-db.png") and "samples/Sample Stamps.skn" with its image folder, written by the
// program's own database code. Usage: kn_samplemaker <kndata folder>.

#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

#include <cmath>
#include <cstdio>

namespace {

using C = CDataFile;

// There are seven colours, picked by i % 7 for the items and by n - 1 for the seven database
// icons; the first also paints the logo's stamp.
const QColor kStampColours[]
    = { QColor(0xc0, 0x39, 0x2b), QColor(0x27, 0x60, 0xae), QColor(0x1e, 0x84, 0x49),
        QColor(0x8e, 0x44, 0xad), QColor(0xd3, 0x84, 0x00), QColor(0x16, 0xa0, 0x85),
        QColor(0x7f, 0x8c, 0x8d) };

// A postage stamp: a perforated white paper edge around a coloured picture
// with a value in its corner.
QImage drawStamp(const QSize &size, const QColor &colour, const QString &value, int motif)
{
    // The image is premultiplied ARGB filled with transparency, so everything outside the
    // perforated edge stays see-through.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // The perforation radius is a 24th of the shorter side, at least 2 pixels. A 360 x 440 stamp
    // gives 15, and a 48 x 48 mark gives 2.
    const qreal hole = qMax<qreal>(2.0, qMin(w, h) / 24.0);
    QPainterPath paper;
    // The paper rectangle is inset by one radius, so circles centred on its edges reach out to the
    // image border.
    paper.addRect(QRectF(hole, hole, w - 2 * hole, h - 2 * hole));
    // The circles start two radii in and repeat every three radii along each edge. For width 360
    // and radius 15, their centres are at x = 30, 75, … 300, eight per edge.
    for (qreal x = hole * 2; x < w - hole; x += hole * 3) {
        paper.addEllipse(QPointF(x, hole), hole, hole);
        paper.addEllipse(QPointF(x, h - hole), hole, hole);
    }
    for (qreal y = hole * 2; y < h - hole; y += hole * 3) {
        paper.addEllipse(QPointF(hole, y), hole, hole);
        paper.addEllipse(QPointF(w - hole, y), hole, hole);
    }
    // simplified() merges the rectangle and the circles into one outline before it is filled with
    // the paper colour.
    p.fillPath(paper.simplified(), QColor(0xfb, 0xf8, 0xef));
    // The picture sits three radii in on every side, which leaves 270 x 350 for a 360 x 440 stamp
    // with radius 15.
    const QRectF picture(hole * 3, hole * 3, w - hole * 6, h - hole * 6);
    p.fillRect(picture, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(150));
    // Only the remainder of motif picks the drawing, so any integer lands in one case; a negative
    // remainder lands in the default.
    switch (motif % 4) {
    case 0: // sun
        p.drawEllipse(picture.center(), picture.width() / 4, picture.width() / 4);
        break;
    case 1: { // mountain
        QPainterPath hill;
        hill.moveTo(picture.bottomLeft());
        hill.lineTo(picture.center().x(), picture.top() + picture.height() / 4);
        hill.lineTo(picture.bottomRight());
        p.drawPath(hill);
        break;
    }
    case 2: // waves
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(picture.left(), picture.top() + picture.height() * (0.35 + 0.2 * i),
                              picture.width(), picture.height() / 12));
        break;
    default: // tree
        p.drawRect(QRectF(picture.center().x() - picture.width() / 16, picture.center().y(),
                          picture.width() / 8, picture.height() / 3));
        p.drawEllipse(QPointF(picture.center().x(), picture.center().y() - picture.height() / 10),
                      picture.width() / 4, picture.height() / 4);
        break;
    }
    QFont font;
    font.setBold(true);
    // The value text is a quarter of the picture height, at least 8 pixels: int(350 / 4) = 87 for
    // the 350-pixel picture.
    font.setPixelSize(qMax(8, int(picture.height() / 4)));
    p.setFont(font);
    p.setPen(Qt::white);
    // The value is drawn at the top right, one more radius inside the picture. An empty value
    // leaves the picture bare.
    p.drawText(picture.adjusted(hole, hole, -hole, -hole), Qt::AlignRight | Qt::AlignTop, value);
    return image;
}

// The program's mark: a blue rounded square holding a stamp and a magnifier.
QImage drawLogo(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4b, 0x73, 0xeb));
    // The square covers 92% of the side with 4% margins, and its corners are rounded by 18% of the
    // side.
    p.drawRoundedRect(QRectF(side * 0.04, side * 0.04, side * 0.92, side * 0.92), side * 0.18,
                      side * 0.18);
    // For side 256, the stamp is 128 x 153 at (35.84, 35.84). It is drawn first, so the magnifier
    // lies over its lower right.
    const QImage stamp
        = drawStamp(QSize(int(side * 0.5), int(side * 0.6)), kStampColours[0], QString(), 0);
    p.drawImage(QPointF(side * 0.14, side * 0.14), stamp);
    QPen glass(Qt::white, side * 0.06);
    p.setPen(glass);
    p.setBrush(Qt::NoBrush);
    // The lens ring is drawn first with a pen 6% of the side wide. The handle follows with a
    // wider, round-capped pen, running down and to the right from the ring.
    p.drawEllipse(QPointF(side * 0.6, side * 0.58), side * 0.16, side * 0.16);
    glass.setCapStyle(Qt::RoundCap);
    glass.setWidthF(side * 0.08);
    p.setPen(glass);
    p.drawLine(QPointF(side * 0.71, side * 0.69), QPointF(side * 0.84, side * 0.82));
    return image;
}

// The pictures of the new-database chooser, 64 x 64: a globe (the on-line
// gallery), a stamp with a star (the built-in template) and a database
// drum with a copy arrow (an existing database as template).
void chooserCanvas(QPainter &p, QImage &image)
{
    // A newly constructed QImage holds undefined pixels, so it is cleared before the painter
    // starts. Each caller must call end() before returning the image.
    image.fill(Qt::transparent);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
}

QImage drawWebIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p;
    chooserCanvas(p, image);
    p.setPen(QPen(QColor(0x27, 0x60, 0xae), 3));
    p.setBrush(QColor(0xd6, 0xea, 0xf8));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(20, 6, 24, 52));
    p.drawLine(QPointF(32, 6), QPointF(32, 58));
    p.drawLine(QPointF(6, 32), QPointF(58, 32));
    // Arc angles are in sixteenths of a degree. The first arc starts at 0 and spans 180°, the
    // upper half of a flat ellipse; the second is the lower half of another, giving two latitude
    // curves.
    p.drawArc(QRectF(10, 12, 44, 12), 0, 180 * 16);
    p.drawArc(QRectF(10, 40, 44, 12), 180 * 16, 180 * 16);
    p.end();
    return image;
}

QImage drawGenIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p;
    chooserCanvas(p, image);
    // A stamp with motif 2 fills most of the icon, and the star is painted over its lower right.
    p.drawImage(QPointF(8, 4), drawStamp(QSize(44, 54), kStampColours[2], QString(), 2));
    QPainterPath star;
    const QPointF centre(46, 46);
    // Ten vertices alternate between radius 14 and radius 6, starting straight up at π/2 and
    // turning 36° each time. y is subtracted because image rows grow downward, so i = 0 gives (46,
    // 32).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 6.0 : 14.0;
        const double angle = M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() - radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0x6a, 0x00), 1.5));
    p.setBrush(QColor(0xf1, 0xc4, 0x0f));
    p.drawPath(star);
    p.end();
    return image;
}

QImage drawDbIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p;
    chooserCanvas(p, image);
    const QColor body(0x8e, 0x44, 0xad);
    p.setPen(QPen(body.darker(140), 2));
    p.setBrush(body.lighter(150));
    // The body rectangle and the bottom ellipse are drawn with outlines. The rectangle is then
    // refilled without a pen, one pixel in from each side, which hides its top and bottom edges
    // and the upper half of the bottom ellipse.
    p.drawRect(QRectF(8, 14, 36, 36));
    p.drawEllipse(QRectF(8, 44, 36, 12));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(9, 14, 34, 36));
    p.setPen(QPen(body.darker(140), 2));
    // The side lines are drawn again over the refill. The arc at y 26 to 38 is a lower
    // half-ellipse forming a band across the drum, and the top ellipse is drawn whole last.
    p.drawLine(QPointF(8, 14), QPointF(8, 50));
    p.drawLine(QPointF(44, 14), QPointF(44, 50));
    p.drawArc(QRectF(8, 26, 36, 12), 180 * 16, 180 * 16);
    p.drawEllipse(QRectF(8, 8, 36, 12));
    QPen arrow(QColor(0x1e, 0x84, 0x49), 4);
    arrow.setCapStyle(Qt::RoundCap);
    p.setPen(arrow);
    // A shaft to (58, 40) and two strokes meeting at that point form the arrow.
    p.drawLine(QPointF(36, 40), QPointF(58, 40));
    p.drawLine(QPointF(50, 32), QPointF(58, 40));
    p.drawLine(QPointF(50, 48), QPointF(58, 40));
    p.end();
    return image;
}

// A field on the entry form, in cells of 8 pixels: the title on the left and
// the editor beside it at row y, the editor h cells high.
C::sdtype field(C::EntryTypes type, const QString &id, const QString &title, int order, int y,
                int h, int lp)
{
    C::sdtype def;
    def.type = type;
    def.id = id;
    def.title = title;
    def.page = 1;
    // Text editors are 50 cells wide, and all other editors are 40.
    const int w = type == C::TypeText ? 50 : 40;
    // Positions and sizes pack the row shifted left by 8 and the column in the low 8 bits. A field
    // on row 2 puts its title at (2 << 8) | 2 = 514 and its editor at (2 << 8) | 17 = 529, so
    // columns and widths must stay below 256.
    def.itemPos[0] = (y << 8) | 2;
    def.itemSize[0] = (3 << 8) | 14;
    def.itemPos[1] = (y << 8) | 17;
    def.itemSize[1] = (h << 8) | w;
    // Listed fields are the grid's columns, lp their place.
    def.listed = lp > 0 ? 1 : 0;
    def.lp = lp;
    // String columns get a width of 160 in the grid, and every other type gets 90.
    def.colWidth = type == C::TypeString ? 160 : 90;
    // layoutOrder is the field's index in the header, because buildHeader passes the number of
    // fields appended so far.
    def.layoutOrder = order;
    return def;
}

void buildHeader(CDataFile &db)
{
    // The grid paints its second column as the thumbnail strip, so the Icon
    // field comes second, as in the built-in template.
    const struct
    {
        C::EntryTypes type;
        const char *id;
        const char *title;
        int lp;
        int height; // of the editor, in cells
    } rows[] = {
        { C::TypeString, "title", "Title", 1, 3 },
        { C::TypeIcon, "mark", "Mark", 2, 3 },
        { C::TypeCategory, "country", "Country", 3, 3 },
        { C::TypeFixedCategory, "condition", "Condition", 4, 3 },
        // Every topic a row of its own above the editor's buttons.
        { C::TypeTags, "topics", "Topics", 5, 17 },
        { C::TypeInteger, "year", "Year", 6, 3 },
        { C::TypeNumber, "value", "Value", 7, 3 },
        { C::TypeDate, "issued", "Issued", 8, 3 },
        { C::TypeRating, "rating", "Rating", 9, 3 },
        { C::TypeTime, "hour", "Issue hour", 0, 3 },
        { C::TypeAuthors, "designers", "Designers", 0, 3 },
        { C::TypeFormula, "total", "Value of two", 10, 3 },
        { C::TypeLocation, "place", "Place of issue", 0, 3 },
        { C::TypeText, "notes", "Notes", 0, 11 },
        { C::TypeImageList, "pictures", "Pictures", 0, 11 },
    };
    // One field below the other, a cell apart.
    QList<C::sdtype> fields;
    // Rows start at cell 2, and each field takes its height plus one free cell. Title sits at 2,
    // Mark at 6, Country at 10, Condition at 14, Topics at 18 and Year at 36.
    int y = 2;
    for (const auto &row : rows) {
        fields.append(field(row.type, QString::fromLatin1(row.id), QString::fromLatin1(row.title),
                            fields.size(), y, row.height, row.lp));
        y += row.height + 1;
    }
    for (const C::sdtype &def : fields)
        db.doc.docHeader.append(def);
    // The choice lists and the formula text are set only after every field has been appended, by
    // looking up each field by its id.
    db.doc.docHeader[db.indexByFieldID(QStringLiteral("condition"))].values
        = { QStringLiteral("Mint"), QStringLiteral("Used"), QStringLiteral("Damaged") };
    db.doc.docHeader[db.indexByFieldID(QStringLiteral("topics"))].values
        = { QStringLiteral("Animals"), QStringLiteral("Ships"), QStringLiteral("Flowers"),
            QStringLiteral("Mountains"), QStringLiteral("People") };
    db.doc.docHeader[db.indexByFieldID(QStringLiteral("total"))].values
        = { QStringLiteral("f_value * 2") };
    // The first field, Title, becomes the title field.
    db.doc.titleField = 0;
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    // The default line is cleared and rebuilt only after the header is complete.
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

struct Country
{
    const char *name;
    double latitude;
    double longitude;
};

// These are nine countries with latitude and longitude in degrees, chosen by i % 9 and stored in
// the place field.
const Country kCountries[] = { { "Austria", 48.21, 16.37 },      { "Brazil", -15.79, -47.88 },
                               { "Canada", 45.42, -75.70 },      { "Denmark", 55.68, 12.57 },
                               { "Egypt", 30.04, 31.24 },        { "France", 48.86, 2.35 },
                               { "Japan", 35.68, 139.69 },       { "Kenya", -1.29, 36.82 },
                               { "New Zealand", -41.29, 174.78 } };

const char *const kMotifs[] = { "Sunrise", "Peak", "Harbour", "Oak" };
const char *const kDesigners[] = { "A. Lindqvist", "M. Okafor", "J. Moreau", "K. Sato" };

bool fillItems(CDataFile &db, CStorage &storage, int count)
{
    // Each value looks up its field index by id, so the header from buildHeader must already be in
    // place.
    const auto at = [&db](const char *id) { return db.indexByFieldID(QLatin1String(id)); };
    for (int i = 0; i < count; ++i) {
        // As a worked item, i = 10 gives Brazil, the fourth colour, year 1950 + 70 % 70 = 1950,
        // value 0.5 + 10 × 0.75 = 8.00 and the title "Brazil Harbour 1950".
        const Country &country = kCountries[i % 9];
        const QColor colour = kStampColours[i % 7];
        // (i × 7) % 70 is always a multiple of 7 no greater than 63, so the years run from 1950 to
        // 2013.
        const int year = 1950 + (i * 7) % 70;
        const double value = 0.5 + (i % 12) * 0.75;
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        const QString title = QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(country.name), QLatin1String(kMotifs[i % 4]))
                                  .arg(year);
        r->setStringValue(at("title"), title, C::TypeString, QStringLiteral("title"));
        r->setStringValue(at("country"), QLatin1String(country.name), C::TypeCategory,
                          QStringLiteral("country"));
        // Condition cycles through the three choices set in buildHeader. Topics takes two
        // different indexes out of the five.
        r->setStringValue(at("condition"), db.doc.docHeader.at(at("condition")).values.at(i % 3),
                          C::TypeFixedCategory, QStringLiteral("condition"));
        r->setListIntValue(at("topics"), { i % 5, (i + 2) % 5 }, QStringLiteral("topics"));
        r->setIntValue(at("year"), year, C::TypeInteger, QStringLiteral("year"));
        r->setDoubleValue(at("value"), value, QStringLiteral("value"));
        // The date is packed as year << 16, month << 8 and day. Months run 1 to 12 and days 1 to
        // 28, so every date is valid in every month; i = 10 gives month 11, day 11.
        r->setIntValue(at("issued"), (year << 16) | ((i % 12 + 1) << 8) | (i % 28 + 1), C::TypeDate,
                       QStringLiteral("issued"));
        r->setIntValue(at("rating"), i % 6, C::TypeRating, QStringLiteral("rating"));
        // The time is packed as hour << 16 and minute << 8. Hours run 8 to 17 and minutes go in
        // steps of 5, so i = 10 gives 8:50.
        r->setIntValue(at("hour"), ((8 + i % 10) << 16) | ((i * 5 % 60) << 8), C::TypeTime,
                       QStringLiteral("hour"));
        r->setListStringValue(
            at("designers"),
            { QLatin1String(kDesigners[i % 4]), QLatin1String(kDesigners[(i + 1) % 4]) },
            QStringLiteral("designers"));
        // Each item carries the formula text, and the results are computed only once all items are
        // in the list.
        r->setFormulaValue(at("total"), db.doc.docHeader.at(at("total")).values.at(0),
                           QStringLiteral("total"));
        r->setSdtLocation(at("place"), country.latitude, country.longitude,
                          QStringLiteral("place"));
        r->setStringValue(at("notes"),
                          QStringLiteral("A sample stamp from %1, issued in %2.\n"
                                         "Printed in sheets of 50.")
                              .arg(QLatin1String(country.name))
                              .arg(year),
                          C::TypeText, QStringLiteral("notes"));

        // The front shows the value with two decimals. The back is darker and unlabelled, and its
        // motif is shifted by one so the two sides differ.
        const QImage front = drawStamp(QSize(360, 440), colour, QString::number(value, 'f', 2), i);
        const QImage back = drawStamp(QSize(360, 440), colour.darker(160), QString(), i + 1);
        const idNameImg frontRef = storage.addImage(&front, QStringLiteral("front"));
        const idNameImg backRef = storage.addImage(&back, QStringLiteral("back"));
        // A negative id means the storage refused the image. The fill then stops, and writeSamples
        // saves nothing.
        if (frontRef.id < 0 || backRef.id < 0)
            return false;
        r->setListIdNameImg(at("pictures"), { frontRef, backRef }, QStringLiteral("pictures"));
        // A 48 x 48 mark with yet another motif becomes the item's icon, referenced by its storage
        // id.
        const QImage mark = drawStamp(QSize(48, 48), colour, QString(), i + 2);
        const idNameImg markRef = storage.addImage(&mark, QStringLiteral("mark"));
        if (markRef.id < 0)
            return false;
        r->setSdtIcon(at("mark"), C::SDTIcon(markRef.id, 0, {}, QStringLiteral("mark")),
                      QStringLiteral("mark"));
        // append reports a refused change, which would leave the sample incomplete, so the tool
        // stops at once.
        if (!db.doc.lines.append(r))
            qFatal("the item list refused a change");
    }
    // Formulas are evaluated only after every line is in the list, each with its own line index.
    for (int i = 0; i < db.doc.lines.size(); ++i)
        db.calcFormula(db.doc.lines.at(i), i);
    return true;
}

bool writeSamples(const QString &kndata)
{
    // Earlier output is deleted first, so a rerun leaves no stale images or file. mkpath then
    // creates both the samples folder and the image folder.
    const QString folder = kndata + QStringLiteral("/samples");
    const QString path = folder + QStringLiteral("/Sample Stamps.skn");
    const QString images = folder + QStringLiteral("/Sample Stamps/");
    QDir(images).removeRecursively();
    QFile::remove(path);
    if (!QDir().mkpath(images))
        return false;
    // Thumbnails made while filling belong to no user's cache: they go to a
    // folder that is removed afterwards, never into the working folder.
    QTemporaryDir cache;
    // The temporary folder is removed when cache goes out of scope. That happens after db and
    // storage are destroyed, since they are declared later.
    if (!cache.isValid())
        return false;
    CStorageSettings storageSettings;
    storageSettings.setDocFolder(images);
    // The cache path gets a trailing slash, like the document folder above it.
    storageSettings.setCacheFolder(cache.path() + QLatin1Char('/'));
    CStorage storage(nullptr, storageSettings);
    CDataFile db(&storage, nullptr, false);
    db.doc.docName = QStringLiteral("Sample Stamps");
    // The id is a constant, so every run writes the same value into the sample.
    db.doc.cfuid = QStringLiteral("5a3b1e7d");
    // The database's own icon is a 96 x 96 stamp in the second colour.
    db.doc.icon = drawStamp(QSize(96, 96), kStampColours[1], QString(), 1);
    buildHeader(db);
    // The 36 items cycle through the nine countries, seven colours and four motifs.
    if (!fillItems(db, storage, 36))
        return false;
    return db.saveToFile(path, false, true);
}

bool writePictures(const QString &kndata)
{
    const QString folder = kndata + QStringLiteral("/images/");
    if (!QDir().mkpath(folder))
        return false;
    // The files ctstamp01 to ctstamp07 are produced here: stamp n uses colour n - 1 and motif n -
    // 1, so the four motifs cycle and repeat.
    for (int n = 1; n <= 7; ++n) {
        const QImage stamp = drawStamp(QSize(96, 96), kStampColours[n - 1], QString(), n - 1);
        if (!stamp.save(folder + QStringLiteral("ctstamp0%1.png").arg(n)))
            return false;
    }
    // && stops at the first save that fails and returns false.
    return drawWebIcon().save(folder + QStringLiteral("new-web.png"))
        && drawGenIcon().save(folder + QStringLiteral("new-gen.png"))
        && drawDbIcon().save(folder + QStringLiteral("new-db.png"))
        && drawLogo(256).save(folder + QStringLiteral("logo.png"));
}

} // namespace

int main(int argc, char *argv[])
{
    // This is set before QGuiApplication is constructed, so drawing and text rendering need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The exit code is 2 for wrong usage and 1 when either output could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kn_samplemaker <kndata folder>\n");
        return 2;
    }
    const QString kndata = QString::fromLocal8Bit(argv[1]);
    // The pictures are written first; if they fail, the sample database is not attempted.
    if (!writePictures(kndata) || !writeSamples(kndata)) {
        std::fprintf(stderr, "kn_samplemaker: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
