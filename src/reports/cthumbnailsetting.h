#pragma once

#include "dialoghostwindow.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AweasomeComboBox;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CREPage;
class CReportCreatorWin;
class CReportPE;
class CTSContainer;
class CTSItem;
class QLabel;
class QLabelPainter;
class QPushButton;

// The quick-card parameters: the fields listed under the icon and to its
// right, the icon size and the card size. They are not stored anywhere.
struct itemViewParam
{
    QList<int> bottomFields { 0 };
    QList<int> rightFields;
    int iconSize = 70;
    int cardSize = 200;
};

// How a field is placed on a card.
struct reourtParamSet
{
    int imageIndex = -1; // which picture a record-image item shows
    int alignment = 1; // Qt alignment flags of the text: 1 left, 4 centred
};

// The quick cards creator: a card design from a card size, an icon size, a
// background and the fields listed under the icon and to its right,
// previewed on the first record; "Ok" opens the card designer on it.
// Its static members place the fields of a card design (also for the
// record list's default card).
class CThumbnailSetting : public QWidget
{
    Q_OBJECT

public:
    CThumbnailSetting(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // The quick-card parameters; the database is not read, every use starts
    // from the same values.
    static itemViewParam loadSettings(CDataFile *dataFile);
    // The parameters are kept nowhere: does nothing.
    static void saveSettings(itemViewParam &params, CDataFile *dataFile);

    // A painted caption: its translated text, its box and its font, made to
    // hold the text whole.
    struct Caption
    {
        QString text;
        QRect rect;
        int alignment = 0;
        QFont font;
    };
    QVector<Caption> captions() const;

    // Adds to the page a holder with a data item for the record-template
    // field, placed at a position of the document's canvas (mapped back to
    // the page and kept inside it), with a 12 point font. An Image List
    // field gives a record-image item, an Icon field an all-images item. A
    // field index naming no field still adds the item, without title or
    // field identifier.
    static void addField(QPoint canvasPos, int fieldIndex, CREPage *page, CReportPE *doc,
                         CDataFile *dataFile, QSize size, reourtParamSet params);

    // Places the parameters' fields (and the icon field, -1 for none) on the
    // document's current page.
    void addFields(CReportPE *doc, int iconField);
    // Places a field at a grid cell of the canvas.
    void addFieldGrid(int column, int row, int fieldIndex, CREPage *page, CReportPE *doc,
                      QSize size, reourtParamSet params);
    // The card page, the icon and the fields, built into the window's
    // document from the spin boxes, the background and the parameters.
    void buildCard(CReportCreatorWin *window);
    // The parameters from the spin boxes and the chip lists as they stand.
    void readParameters();

    // The grid step of the card canvas in view pixels.
    static constexpr double kGridStep = 7.5;

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    QPushButton *m_pOk = nullptr;
    QPushButton *m_pCancel = nullptr;
    AweasomeSpinBox *m_pCardSize = nullptr;
    AweasomeSpinBox *m_pIconSize = nullptr;
    AweasomeComboBox *m_pBackground = nullptr;
    QLabelPainter *m_pPreview = nullptr;
    // Field Bottom, Field Right, Available fields.
    QList<CTSContainer *> m_lists;
    QList<QLabel *> m_frames;
    QStringList m_backgrounds; // file names with ".png"
    CTSItem *m_pSelected = nullptr;
    itemViewParam m_params;
    // 1 once the designer saved a card.
    int m_nResult = 0;

public slots:
    void OnOk();
    void OnItemSelected(void *item);
    void slotLoadPreview();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillLists();
    QString cardsFolder() const;
};

// The window of the quick cards creator: a dialog with a title bar holding
// only a close button.
class CThumbnailSettingWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CThumbnailSettingWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    CThumbnailSetting *content() const { return m_pContent; }

private:
    CThumbnailSetting *m_pContent = nullptr;
};
