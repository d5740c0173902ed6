#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWebEngineView>

class CDataFile;
class MyQWebEnginePage;
class QWebEnginePage;
class UserPrompts;

// The view of the item preview. The pane sizes it to its document's full
// height inside a scroll area: the view measures the height through script,
// moves the marked hover pop-ups with the pane's scroll position and ends
// hover effects when the page scrolls away under a still mouse. Its page's
// picture clicks leave as imageClicked. Scripts of the view run in the
// application's script world, out of reach of the page's own scripts.
class CPreviewView : public QWebEngineView
{
    Q_OBJECT

public:
    CPreviewView(CDataFile *data, QWidget *parent = nullptr);
    ~CPreviewView() override;

    // Takes page (a MyQWebEnginePage) as the view's page; the previous page
    // is deleted.
    void setPage(QWebEnginePage *page);
    MyQWebEnginePage *getMyPage() const { return m_page; }
    void setHtml(const QString &html, const QUrl &baseUrl);
    void setHtml(const QString &html, const QUrl &baseUrl, int mode);
    void setRemoveLocalhostFromSrc(bool on);
    void setOpenLinkInDefaultBrowser(bool on);
    void setReturnMode(int mode);
    // Given to every page: the database's folder and the prompts with which
    // local links are checked (LinkOpener).
    void setLinkContext(const QString &ownFolder, UserPrompts *prompts);

    int getLastHeight() const { return m_lastHeight; }
    void setLastHeight(int height) { m_lastHeight = height; }
    bool getCPreviewViewInited() const { return m_constructed == 23445; }
    CDataFile *dataFile() const { return m_data; }
    // True while the current document has had the jQuery text run.
    bool jQueryRun() const { return m_jqueryRun; }

    // The measured height without a floor: the view first takes the last
    // height, then the document's.
    void resize(int width);

    // Posts a mouse move without buttons or modifiers at pos to target.
    static void fakeMouseMoveEvent(QWidget *target, QPoint pos);
    // The widget that renders the page and takes its input; null before the
    // engine has made it.
    QWidget *renderWidget() const;

public slots:
    void resizeMinHeigh(QSize size);
    void resizeMinHeigh(int width, int minHeight);
    void resize(int width, int height);
    void leaveEvent();
    void previewAbsoluteImagesUpdateMarginTop(int value);
    void emitImageClicked(const QString &host, const QString &path);

signals:
    void imageClicked(const QString &host, const QString &path);
    void pleaseUpdateMySize();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void openElementAt(const QPoint &pos);
    void applyHeight(int width, int height);

    CDataFile *m_data = nullptr;
    int m_lastHeight = 0;
    int m_constructed = 0;
    QString m_jquery;
    bool m_jqueryRun = false;
    // Set while the view is destroyed: answers of the page's scripts that
    // arrive then (the page hands them out empty as it goes) are dropped.
    bool m_closing = false;
    MyQWebEnginePage *m_page = nullptr;
    QString m_linkFolder;
    UserPrompts *m_prompts = nullptr;
};
