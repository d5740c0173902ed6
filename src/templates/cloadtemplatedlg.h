#pragma once

#include "documentcommands.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

class CAppSettings;
class CDataFile;
class CProgressDialog;
class QNetworkAccessManager;
class QIODevice;
class QNetworkReply;
class QPushButton;
class QWebEngineView;
class TemplateWorkspace;

// The on-line template gallery: the maker's gallery pages in a web view
// without scripts. A click on a template link ("<name>.skn?<picture>,...")
// downloads the pictures one after another and then the template file, and
// hands both to the workspace's new-collection command in template mode.
// Only links of the gallery's own origin are downloaded, and only pictures
// inside the gallery folder; any failed, refused or timed-out request ends
// the download with "Template load ERROR!" and makes nothing. Pictures are
// written to a temporary folder of the dialog as they arrive and handed over
// as files to copy; the folder goes with the dialog.
class CLoadTemplateDlg : public QWidget
{
    Q_OBJECT

public:
    CLoadTemplateDlg(CDataFile *dataFile, CAppSettings *settings, TemplateWorkspace *workspace,
                     QWidget *parent);
    ~CLoadTemplateDlg() override;

    // How long each picture may take, in milliseconds.
    static constexpr int kImageWaitMs = 10000;
    // The wait used by this dialog (tests shorten it).
    int imageWaitMs = kImageWaitMs;

    // The gallery address: the maker's web site + "skntemplates/", over
    // https unless the site is plain http on 127.0.0.1.
    static QUrl galleryUrl(const CAppSettings *settings);
    // Whether the link holds ".skn?" (case ignored).
    static bool isTemplateLink(const QUrl &url);
    // The file name a picture path is stored under: the path from its first
    // "/img" (case ignored) on, without the slash, reduced to a plain name.
    static QString pictureName(const QString &path);

    CAppSettings *settings = nullptr;
    CDataFile *database = nullptr;
    TemplateWorkspace *virerezuz = nullptr;
    QUrl gallery;
    QStringList m_imagePaths;
    CProgressDialog *m_pProgress = nullptr;
    // The progress box's Cancel: stops the download and closes the gallery.
    QPushButton *m_pProgressCancel = nullptr;
    QWebEngineView *m_pView = nullptr;
    QNetworkAccessManager *m_pNetwork = nullptr;

signals:
    // A download started: closing the window no longer leads back to the
    // database page.
    void downloadStarted();

public slots:
    void downloadTeplate(QUrl url);
    void loadPage(QUrl url);
    void slotLoadFinished(QNetworkReply *reply);
    void slotExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether url lies in the gallery folder of the gallery's origin.
    bool insideGallery(const QUrl &url) const;
    // GET of url, waiting up to imageWaitMs, its body written to target as
    // it arrives; false on failure, time-out, a failed write or Cancel.
    bool fetchPicture(const QUrl &url, QIODevice *target);
    static bool succeeded(QNetworkReply *reply);
    void fail();

    QPointer<QNetworkReply> m_pCurrent;
    // Where the pictures of the running download are kept until handed over.
    std::unique_ptr<QTemporaryDir> m_pictureFolder;
    // The pieces of a picture pass through here on their way to its file.
    static constexpr int kChunkBytes = 64 * 1024;
    QByteArray m_chunk;
    bool m_cancelled = false;
};
