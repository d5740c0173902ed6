#pragma once

#include "cdatafile.h"
#include "itemview.h"
#include "pixlabel.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CAppSettings;
class CardRendering;
class CDataGrid;
class CGridDelegate;
class CListView;
class CMenu;
class CStorage;
class QLabel;
class QSlider;
class CReportCreatorWin;
class QUrl;
class iconDelegate;
class viewListModel;

// The panel in the middle of the workspace that shows the items of the open
// database, either as the record grid or as cards (one card per grid row, in
// the grid's order). The workspace switches between the two; both views stay
// alive. The container also owns the zoom popup with the card-scale and the
// row-height sliders, keeps the card scale per card design in the database,
// and turns dropped image files into a request to create items from them.
//
// The workspace reaches the members below directly and wires them to its
// slots.
class CListWidget : public QWidget
{
    Q_OBJECT

public:
    // search: the workspace's fast-search condition, handed to the grid
    // delegate and to every card; not owned.
    CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *dataFile,
                CDataFile::FILTERS_OP *search, QWidget *parent);
    ~CListWidget() override;

    // Rebuilds all cards from the grid's rows, in the grid's order, and sets
    // the card-scale slider to the chosen card design's stored scale. An
    // empty database leaves the cards as they are.
    void updateThumbs(CDataFile *dataFile);
    // The cards of the last updateThumbs.
    const QList<itemView> &cardItems() const;
    // Scrolls the cards to a position of the vertical scroll bar. After a
    // refill the cards are laid out first, so that the position is not cut
    // to the empty view's range.
    void setCardScroll(int value);
    // Installs what draws the cards: its delegate becomes the card view's,
    // and from the next updateThumbs on every card points at a card window
    // it made. Replacing it drops the current cards.
    void setCardRendering(std::unique_ptr<CardRendering> rendering);
    CardRendering *cardRendering() const { return m_cardRendering.get(); }
    // The card window the cards are drawn from; null before the first
    // updateThumbs with a rendering installed.
    CReportCreatorWin *cardWindow() const { return m_cardWindow; }

    // The stored scale of a card design in percent (-1 the default card);
    // 100 when none is stored or it is not a number.
    static int getScaled(int cardIndex, CDataFile *dataFile);
    // Stores a card design's scale; a card index below -1 stores nothing.
    static void saveScaled(int cardIndex, int percent, CDataFile *dataFile);

    // Whether a dropped file counts as a picture: its name ends with bmp,
    // gif, png, jpg, jpeg, tif or tiff, in any case.
    static bool isImageFileName(const QString &path);
    // The local paths among the URLs that count as pictures, in order.
    static QStringList imagePaths(const QList<QUrl> &urls);

    // The ribbon buttons the zoom popup opens under: the "Cards" button pair
    // and the arrow button under "List". Without an anchor its popup does not
    // open.
    void setPopupAnchors(QWidget *cardsAnchor, QWidget *listArrowAnchor);
    // Where the row-height popup reads the workspace's current row height.
    void setRowHeightSource(std::function<int()> source) { m_rowHeight = std::move(source); }

    CDataGrid *grid = nullptr;
    iconDelegate *iconDelegateColumn = nullptr; // delegate of the Icon columns
    CGridDelegate *gridDelegate = nullptr; // delegate of the other cells
    QWidget *backdrop = nullptr; // behind the grid, shown in grid mode
    CListView *cardView = nullptr;
    CDataFile *dataFile = nullptr;
    CAppSettings *settings = nullptr;
    CMenu *zoomPopup = nullptr;
    QLabel *sliderContainer = nullptr;
    QImage markerImage;
    QSlider *cardScaleSlider = nullptr; // card zoom in percent
    QLabel *cardScaleLabel = nullptr;
    QSlider *rowHeightSlider = nullptr; // grid row height in pixels
    PixLabel *rowHeightLabel = nullptr;
    viewListModel *cardModel = nullptr; // owned
    int *cardWidth = nullptr; // pixel size of a card at zoom 1, shared by the cards
    int *cardHeight = nullptr;
    double *zoomFactor = nullptr; // card zoom, shared by the cards
    QList<int> firstFields { 0 }; // fields of each card's first texts
    QList<int> secondFields; // fields of the second texts
    int iconSize = 70;
    CDataFile::FILTERS_OP *search = nullptr;

public slots:
    void slotPopupScaleThumbs();
    void slotPopupScaleGrid();

signals:
    void pleaseCrateItemsFromImages(QStringList paths);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildZoomPopup();
    void openPopupUnder(QWidget *anchor);

    void dropCards();
    // Gives each grid column the delegate of its field's type: the thumbnail
    // strip for an Icon field, text for every other.
    void assignColumnDelegates();

    std::unique_ptr<CardRendering> m_cardRendering;
    CReportCreatorWin *m_cardWindow = nullptr; // made by the rendering
    QPointer<QWidget> m_cardsAnchor;
    QPointer<QWidget> m_listArrowAnchor;
    std::function<int()> m_rowHeight;
    QVector<int> m_iconColumns; // the grid columns the thumbnail delegate paints
};
