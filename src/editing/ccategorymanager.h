#pragma once

#include "aweasomepushbuttoncontainer.h"
#include "cdatafile.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class AweasomePushButton;
class CAppSettings;
class CheckBoxCEListWidget;
class QLabel;

// The editor of a Tags field: one check row per name of the field's value
// list, and round Select All, Select None and Manager buttons below (an Add
// button stays hidden). Row n is value-list entry n; the ticked rows are the
// record's Tags value. In a mass edit it marks itself through "isMassEdit".
class CCategoryManager : public QWidget
{
    Q_OBJECT

public:
    // Runs the value-list manager for the field modally: (data file,
    // settings, field index, the ticked positions, parent). The template
    // library installs it; without it the Manager button only re-reads the
    // names.
    using ValueListManager
        = std::function<void(CDataFile *, CAppSettings *, int, const QList<int> &, QWidget *)>;
    static void setValueListManager(ValueListManager manager);

    // resetFlag: the form's Control flag; null gives the editor its own.
    CCategoryManager(bool *resetFlag, CDataFile *dataFile, CAppSettings *settings, int fieldIndex,
                     QWidget *parent, double scale);

    // Refills the rows from names and ticks the positions in ticked; with
    // textInRow false each text gets seven trailing spaces for the painted
    // check box.
    void setCategories(const QList<QString> &names, const QList<int> &ticked, bool textInRow);
    // Rebuilds the ticked positions from the rows.
    void updateCatList();
    void clearAll();
    // Back to unedited after a load.
    void ready();
    QLabel *getLabelLine() const { return m_line; }
    CheckBoxCEListWidget *checkList() const { return m_list; }
    const QList<int> &tickedPositions() const { return m_ticked; }

    // The record being edited; the Manager re-reads its ticks.
    CDataFile::slinedata *record = nullptr;

    // Makes the buttons round (see circleButtonLook).
    static void processCircleButtons(const QList<AweasomePushButtonContainer> &buttons,
                                     double scale);

    // Where the check list, the separator and the four button holders go
    // for an editor of size, the form's scale, the screen's factor and
    // width, and the button side. The list is never lower than
    // minimumListHeight, so that an editor too low for its buttons still
    // shows a row (the list then lies over the buttons).
    struct Layout
    {
        QRect list;
        QRect separator;
        QList<QRect> holders; // one per button slot
    };
    static Layout layoutFor(const QSize &size, double scale, int screenFactor, int screenWidth,
                            int buttonSide, int slotCount, int minimumListHeight = 0);
    // The height of the list with one row in it.
    int oneRowListHeight() const;

public slots:
    void OnSelAll();
    void OnSelNone();
    void OnAddCat();
    void OnDeleteCat();
    void slotEditedEvent();

protected:
    // A left click is an edit gesture; the press goes no further.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AweasomePushButton *makeButton(int glyph, const QString &tooltip,
                                   void (CCategoryManager::*slot)());
    void setMark(const QString &mark);
    QString mark() const;
    // The gesture marks the editor; false when it leaves the field reset.
    bool markEdited();

    bool m_ownFlag = false;
    bool *m_resetFlag = nullptr;
    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
    int m_fieldIndex = -1;
    double m_scale = 1.0;
    CheckBoxCEListWidget *m_list = nullptr;
    QList<int> m_ticked;
    AweasomePushButton *m_selAll = nullptr;
    AweasomePushButton *m_selNone = nullptr;
    AweasomePushButton *m_add = nullptr;
    AweasomePushButton *m_manager = nullptr;
    QList<AweasomePushButtonContainer> m_slots;
    QLabel *m_line = nullptr;
};
