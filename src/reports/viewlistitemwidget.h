#pragma once

#include "cdatafile.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class CReportCreatorWin;
class CStorage;
class QPainter;
struct itemView;

// How the card walk draws a card document bound to one record: where, at
// which text scale, with or without the search marks and the record's
// thumbnails, and whether each page is drawn on a fresh white image.
struct CardWalkOptions
{
    QRectF target;
    double textScale = 1.0;
    bool selMode = false;
    bool renderBigFont = false;
    // Each page gets the search element and the record's thumbnails.
    bool giveSearchAndThumbs = true;
    CDataFile::FILTERS_OP *search = nullptr;
    // Filled white before each page is drawn; null to draw over.
    QImage *fillBeforePage = nullptr;
};

// The hidden surface one card is drawn on: it holds the fields of the card
// it is to draw and draws the card document bound to that card's record.
// The card delegate paints every card of the view through one such widget.
class viewListItemWidget : public QWidget
{
    Q_OBJECT

public:
    viewListItemWidget(CStorage *storage, QWidget *parent = nullptr);

    // Takes the fields of the card to draw.
    void setItem(const itemView &item);

    // Draws into the painter from (0, 0) the card the window holds, bound
    // to the record at recordIndex, at the given scale: twice the card's
    // size in view pixels times the scale. selMode marks the hits of the
    // search on the card. Draws nothing without a window, designer,
    // document or current page, or for a position past the records.
    void drawThumbImage(QPainter *painter, int recordIndex, CDataFile *dataFile,
                        CReportCreatorWin *window, double scale, bool selMode,
                        CDataFile::FILTERS_OP *search);
    // Walks the pages of the window's card document for the record at
    // position as report printing does (the same page loop and block
    // binding) and draws each into the painter; the number of pages drawn.
    static int walkCard(QPainter *painter, int position, CDataFile *dataFile,
                        CReportCreatorWin *window, CStorage *storage,
                        const CardWalkOptions &options);
    // The same card as a white image; 10 x 10 white without a card page.
    QImage getThumbImage(int recordIndex, CDataFile *dataFile, CReportCreatorWin *window,
                         double scale, bool selMode, CDataFile::FILTERS_OP *search);

    void onSelected() { emit selected(); }

    QStringList bottomTexts;
    QStringList rightTexts;
    QImage image;
    int iconSize = 0;
    int *cardHeight = nullptr;
    int *cardWidth = nullptr;
    double *zoom = nullptr;
    int recordIndex = 0;
    int recordId = 0;
    CDataFile *dataFile = nullptr;
    CReportCreatorWin *cardWindow = nullptr;
    CDataFile::FILTERS_OP *searchElement = nullptr;
    CStorage *storage = nullptr; // not owned

signals:
    void selected();

protected:
    // White, then the held card drawn at the zoom and the text scale.
    void paintEvent(QPaintEvent *event) override;
};

// zoom x the text scale of the database's settings (1 without settings).
double cardScale(const CDataFile *dataFile, const double *zoom);
