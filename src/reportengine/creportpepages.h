#pragma once

#include <QWidget>

class CAppSettings;
class CDataFile;
class CIconList;
class QPushButton;

// The column of the designer with the page list and the block list, each
// with its add, delete and properties buttons. While a tile of either list
// is pressed or dragged the panel polls the pointer every 30 ms; an idle
// panel runs no timer.
class CReportPEPages : public QWidget
{
    Q_OBJECT

public:
    CReportPEPages(CDataFile *df, CAppSettings *settings, QWidget *parent);

    void updateLists() { }
    // Whether the 30 ms poll is running.
    bool isPolling() const { return m_timerId != -1; }
    QWidget *dragParent() const;

    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
    QPushButton *m_pAddBlock = nullptr;
    QPushButton *m_pDelBlock = nullptr;
    QPushButton *m_pBlockProp = nullptr;
    QPushButton *m_pAddPage = nullptr;
    QPushButton *m_pDelPage = nullptr;
    QPushButton *m_pPageProp = nullptr;
    CIconList *m_pPagesList = nullptr;
    CIconList *m_pBlocksList = nullptr;

public slots:
    // Starts the poll (a tile was pressed).
    void startPolling();

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *makeButton(int glyph, const char *tooltip);

    QWidget *m_dragParent = nullptr;
    int m_timerId = -1;
};
