#pragma once

#include "cdatafile.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QVector>

#include <functional>

class CAppSettings;
class CTEPage;
class CTEPageItem;
class QListWidget;

// The page canvas of the template editor: a 2048 x 2048 page in a scroll
// area with the title and value items of one page's fields, selection by
// clicks, moving by drag and drop snapped to the 8-pixel grid, and the
// field list kept in step. It works on the editor's working copy of the
// field definitions; the field list's row 0 is the empty row (data -1) and
// every other row carries a field index in Qt::UserRole.
class TemplateCanvas : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int pageSide = 2048;
    static constexpr const char *mimeFormat = "int/x-tm-item";

    TemplateCanvas(CAppSettings *settings, CDataFile *dataFile, QWidget *parent = nullptr);
    ~TemplateCanvas() override;

    // Runs a drag; exec with the move action by default. Tests drop through it.
    std::function<void(class QDrag *)> runDrag;

    void setWorkFields(QVector<CDataFile::sdtype> *fields) { workFields = fields; }
    void setFieldList(QListWidget *list) { fieldList = list; }

    CTEPage *page() const { return m_page; }
    const QVector<CTEPageItem *> &items() const { return pageItems; }

    // Deletes every item of the page.
    void clearItems();
    // Makes the title item and the value item of a field from its packed
    // geometry and style keys, on top of the others; returns the value item.
    CTEPageItem *addFieldItems(const CDataFile::sdtype &field);
    // Packs the geometry of every item back into the definition of its
    // field (by identifier).
    void applyItems(QVector<CDataFile::sdtype> &fields) const;

    bool isOnItem(int x, int y, int index) const;
    int isOnItem(int x, int y) const;
    int isOnItems(int x, int y, const QList<int> &indexes) const;
    QList<int> getSelected() const;
    void selItem(int index, bool followList);
    void updateFieldsSel();
    void startDrag();

    // Where a drop with the pointer displaced by (dx, dy) from the press
    // puts an item at pos of size on a page of pageSize: x snaps down from
    // x - 4, y from y + 4, both kept on the page.
    static QPoint snappedDrop(const QPoint &pos, const QSize &size, int dx, int dy,
                              const QSize &pageSize);

signals:
    // The editor refreshes its command states.
    void statesChanged();
    // A right press on an item: the editor's field menu at globalPos.
    void contextMenuRequested(const QPoint &globalPos);
    // A double-click on the page: the editor's edit-field command.
    void editFieldRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pagePress(class QMouseEvent *event);
    void pageMove(QMouseEvent *event);
    bool dragEnter(class QDragEnterEvent *event);
    void drop(class QDropEvent *event);
    void selectFieldRow(const QString &fieldId);
    int rowOfField(const QString &fieldId) const;
    bool hasField(const QString &fieldId) const;

    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
    CTEPage *m_page = nullptr;
    QVector<CDataFile::sdtype> *workFields = nullptr;
    QListWidget *fieldList = nullptr;
    QVector<CTEPageItem *> pageItems;
    // The rendered previews of the items, shared by items that look alike.
    QCache<QString, QImage> m_previews { 16 * 1024 * 1024 };
    QPoint pressPoint;
    bool pressOnPage = false;
    QList<int> dragged;
};
