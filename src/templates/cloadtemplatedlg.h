#pragma once

#include "documentcommands.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class CAppSettings;
class CDataFile;
class CProgressDialog;
class GalleryDownload;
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
// written to a temporary folder of the dialog as they arrive (on a thread of
// the download, beside the requests) and handed over as files to copy; the
// folder goes with the dialog.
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

signals:
    // A download started: closing the window no longer leads back to the
    // database page.
    void downloadStarted();

public slots:
    void downloadTeplate(QUrl url);
    void loadPage(QUrl url);
    // The template file arrived: the new-collection command in template mode.
    void slotLoadFinished(const QByteArray &body);
    void slotExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether url lies in the gallery folder of the gallery's origin.
    bool insideGallery(const QUrl &url) const;
    void pictureReceived(int index);
    void showProgress(int value);
    void downloadFinished(const QList<QString> &pictureFiles, const QByteArray &body);
    void fail();
    // Ends the running download and the writing of its pictures.
    void stopDownload();

    GalleryDownload *m_pDownload = nullptr;
    // Where the pictures of the running download are kept until handed over.
    std::unique_ptr<QTemporaryDir> m_pictureFolder;
    QList<QUrl> m_pictureUrls;
    double m_step = 0;
    static constexpr int kProgressPaintMs = 50;
    QTimer m_progressPaint;
    bool m_cancelled = false;
};
