#pragma once

#include <QPixmap>
#include <QString>
#include <QWebEngineView>

class CDataFile;
class MyQWebEnginePage;

// The web view of the entry dialog's web-search tab: a picture clicked in its
// page becomes a pixmap (downloaded under the host's rules) and leaves as
// imageClicked.
class CWView : public QWebEngineView
{
    Q_OBJECT

public:
    CWView(CDataFile *data, QWidget *parent = nullptr);

    // Makes the view's own page when it has none.
    void initPage();
    // Takes page (owned by its creator) as the view's page.
    void initPage(MyQWebEnginePage *page);
    void setHtml(const QString &html);
    void setUrl(const QUrl &url);
    MyQWebEnginePage *getMypage() const { return m_page; }
    CDataFile *dataFile() const { return m_data; }

public slots:
    // The picture at path, or at host + "/" + path when path alone gives
    // none; a null pixmap when neither does.
    void emitImageClicked(const QString &host, const QString &path);

signals:
    void imageClicked(const QPixmap &pixmap);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void adopt(MyQWebEnginePage *page);

    CDataFile *m_data = nullptr;
    MyQWebEnginePage *m_page = nullptr;
};
