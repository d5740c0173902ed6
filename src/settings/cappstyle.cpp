#include "cappstyle.h"

#include <QFont>
#include <QPainter>
#include <QWidget>

CAppStyle::CAppStyle(const QString &resourcePath_)
    : resourcePath(resourcePath_)
    , imagesPath(resourcePath_ + QStringLiteral("images/"))
{
    setGlobalStyle(0);
}

CAppStyle::~CAppStyle() = default;

void CAppStyle::setGlobalStyle(int) { }

QString CAppStyle::genStyle(const QString &text, const QColor &, int)
{
    return text;
}

QColor CAppStyle::generateStyleColor(const QColor &, const QString &, int)
{
    return QColor();
}

QColor CAppStyle::generateStyleColor(const QString &hex, int valuePercent) const
{
    return generateStyleColor(currentColor, hex, valuePercent);
}

QColor CAppStyle::updateColor(const QColor &color) const
{
    return color;
}

QString CAppStyle::updateColor(const QString &text) const
{
    return text;
}

QString CAppStyle::updateColorIgnore(const QString &text) const
{
    return text;
}

bool CAppStyle::loadImage(const QString &path, QImage &image)
{
    QImage fresh;
    const bool ok = fresh.load(path);
    image = fresh;
    return ok;
}

QString CAppStyle::getWKStyle() const
{
    return QString();
}

int CAppStyle::sheetForWidgetType(int)
{
    return -1;
}

QString CAppStyle::buttonTail() const
{
    return QString();
}

void CAppStyle::setWidgetStyle(QWidget *, DialogsID, WidgetType) const { }

void CAppStyle::drawMainDlg(QPainter &, QWidget *, DialogsID, bool) const { }

void CAppStyle::setTitleStyle(QPainter &, DialogsID) { }

void CAppStyle::setTextStyle(QPainter &, DialogsID) { }

QString CAppStyle::genStyleToItem(QFont, const QColor &, double)
{
    return QString();
}

void CAppStyle::genStyleToItem(QWidget *, QWidget *, const QMap<QString, QString> &, double) { }

int CAppStyle::getAlignment(const QMap<QString, QString> &, bool)
{
    return 0;
}

void CAppStyle::loadIcons() { }
void CAppStyle::loadPixmaps() { }
void CAppStyle::buildThemes() { }
void CAppStyle::loadPageDecoration() { }

QString CAppStyle::imagePath(const QString &fileName) const
{
    return imagesPath + fileName;
}
