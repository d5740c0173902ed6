#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CReportCreatorWin;

// The cards manager: the stored card designs of the database with their
// previews. Its static members list the designs and render one for a record,
// for the manager's and the quick creator's previews and the card chooser.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT

public:
    // One listed card design.
    struct sDBFile
    {
        QString name;
        QString path; // always empty for cards
        QImage preview; // the stored preview, or "noimage.png"
        // The design's position in the database's card list: designs that do
        // not read are not listed, so this is not always the row.
        int cardIndex = -1;
    };

    using QWidget::QWidget;

    // The stored designs that read, in card-index order.
    static QList<sDBFile> getThimbSet(CDataFile *data);
    // Reads the header of one stored design into entry (its card index is
    // left as it is); false for another format, a newer version or a damaged
    // header. A preview that does not read, or is beyond the picture limits,
    // counts as none.
    static bool loadDBPreview(const QByteArray &bytes, sDBFile &entry, CAppSettings *settings);
    // The design held by dlg rendered for the record at position id: an
    // image of int(w / 1.334 x zoom) x int(h / 1.334 x zoom), zoom being
    // scale, doubled unless renderBigFont; search hits marked when
    // isSelField. A 10 x 10 white image when nothing is drawn (no page, or
    // a position past the records).
    static QImage slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg,
                                  double scale = 1.0, bool isSelField = false,
                                  bool renderBigFont = false);
};
