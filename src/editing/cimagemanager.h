#pragma once

#include "aweasomepushbuttoncontainer.h"
#include "idnameimg.h"

#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

class AweasomePushButton;
class CAppSettings;
class CDataFile;
class CEListWidget;
class CStorage;
class QLabel;
class QListWidgetItem;

// The editor of a record's image references: a strip of thumbnails with
// round Add, Edit Image, Del, Move to First and Clear buttons. Files added
// or dropped are stored in the image store first; the editor keeps only
// {id, name} references and never deletes a stored file. Row i of the
// thumbnail list shows entry i of imageList.
class CImageManager : public QWidget
{
    Q_OBJECT

public:
    // The multi-file open dialog: (parent, caption, folder, filter) -> the
    // chosen paths. Tests replace it with a list of paths.
    using OpenFilesHook
        = std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)>;

    // commandKey: the form's Control flag or null; maxCount is capped at 36;
    // owner: the entry form or null.
    CImageManager(bool *commandKey, QWidget *parent, int maxCount, CStorage *storage,
                  CAppSettings *settings, QWidget *owner, double scale);

    // Loads, stores and appends one picture file; false stops a batch.
    bool addImage(const QString &path);
    // Appends a picture that is already stored (no limit on the count).
    void addImage(const idNameImg &reference, bool unused = false);
    // Empties the list without asking.
    void clearAll();
    void updateStates();
    void restyleImgList();
    QLabel *getLabelLine() const { return m_line; }
    bool isInited() const { return m_className == QLatin1String("CImageManager"); }
    CEListWidget *thumbnailList() const { return m_list; }
    int maxCount() const { return m_maxCount; }
    void setOpenFilesHook(OpenFilesHook hook) { m_openFiles = std::move(hook); }
    // Runs the batch over the files, behind a progress box.
    void addFiles(const QStringList &paths);
    // The paths of dropped URLs that name pictures by their ending.
    static bool isPictureName(const QString &path);

    // Set by the entry form after construction.
    QList<idNameImg> imageList;
    bool scaleOnAdd = false;
    QSize scaleTo = QSize(-1, -1);
    CDataFile *dataFile = nullptr;

public slots:
    void OnAddImage();
    void OnDeleteImage();
    void OnChangeImage();
    void OnClearAll();
    void OnMoveFirst();
    void OnEditImageName();
    void OnMoved();
    void OnSelected();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void slotEditedEvent();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    AweasomePushButton *makeButton(int glyph, const QString &tooltip,
                                   void (CImageManager::*slot)());
    QListWidgetItem *appendRow(const QImage &thumbnail, const idNameImg &reference);
    QIcon thumbnailOf(int id) const;
    void showError(const QString &title, const QString &text, QWidget *parent);
    void rebuildRows(const QHash<int, QIcon> &icons);

    QLabel *m_line = nullptr;
    QList<AweasomePushButtonContainer> m_holders;
    QString m_className = QStringLiteral("CImageManager");
    double m_scale = 1.0;
    QWidget *m_owner = nullptr;
    int m_maxCount = 36;
    AweasomePushButton *m_add = nullptr;
    AweasomePushButton *m_del = nullptr;
    AweasomePushButton *m_edit = nullptr;
    AweasomePushButton *m_clear = nullptr;
    AweasomePushButton *m_first = nullptr;
    CEListWidget *m_list = nullptr;
    QSize m_thumbSize;
    CStorage *m_storage = nullptr;
    CAppSettings *m_settings = nullptr;
    int m_pressedRow = -1;
    bool *m_commandKey = nullptr;
    OpenFilesHook m_openFiles;
};
