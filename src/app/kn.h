#pragma once

#include <QMainWindow>
#include <QRect>

class CAppSettings;
class CVirerezuz;

// Where the main window goes at start: what the previous run left in the
// settings, fitted onto the available area of its screen.
struct KnStartGeometry
{
    // A geometry was taken (no maximised or full-screen marker).
    bool hasGeometry = false;
    QRect geometry;
    // The last run ended maximised (width -5): start-up shows it maximised.
    bool needShowMaximized = false;
    // The last run ended in full screen (width -7).
    bool restoreFullScreen = false;
};

// The start geometry for the saved values and the available area of the
// window's screen. Without saved geometry the window is 1024 x 650, centred
// in the area's size; a saved one is shrunk to the area and moved to its
// left or top edge when it would reach past the right or bottom edge.
KnStartGeometry knStartGeometry(bool savePosition, int x, int y, int width, int height,
                                const QRect &available);

// The program's one top-level window. Its only content is the workspace,
// which it creates and keeps at its own size.
class KN : public QMainWindow
{
    Q_OBJECT
public:
    explicit KN(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CVirerezuz *workspace() const { return m_pWorkspace; }
    bool getNeedShowMaximized() const { return m_bNeedShowMaximized; }
    void show();
    void showMaximized();
    void move(int x, int y);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CVirerezuz *m_pWorkspace = nullptr;
    bool m_bNeedShowMaximized = false;
};
