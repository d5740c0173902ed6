// The workspace's side of the item preview pane: its place right of the
// record list, the ribbon's Details and Statistic commands and clicked
// pictures. The pane itself comes from the preview library, which the
// workspace does not know: it is reached through its slots by name.

#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomepushbutton.h"
#include "cdatafile.h"
#include "ctab.h"
#include "dbfolderpaths.h"
#include "thumbsets.h"

#include <QMetaObject>
#include <QSplitter>

void CVirerezuz::setItemPreview(QWidget *pane)
{
    m_pItemPreview = pane;
    if (!pane)
        return;
    if (m_pInnerSplitter) {
        m_pInnerSplitter->addWidget(pane);
        m_pInnerSplitter->setStretchFactor(m_pInnerSplitter->indexOf(pane), 1);
    }
    connect(pane, SIGNAL(imageClicked(QString, QString)), this,
            SLOT(itemViewImageClicked(QString, QString)));
}

void CVirerezuz::OnDetails()
{
    if (!m_pItemPreview) {
        qCDebug(lcApp) << "ERR 966252 itemPreview == NULL";
        return;
    }
    QMetaObject::invokeMethod(m_pItemPreview, "OnDetails");
    if (m_pTab && m_pTab->m_pDetailsButton && m_pTab->m_pStatButton) {
        m_pTab->m_pDetailsButton->setChecked(true);
        m_pTab->m_pStatButton->setChecked(false);
    }
}

void CVirerezuz::OnStat()
{
    if (!m_pItemPreview) {
        qCDebug(lcApp) << "ERR 966253 itemPreview == NULL";
        return;
    }
    QMetaObject::invokeMethod(m_pItemPreview, "OnStat");
    if (m_pTab && m_pTab->m_pDetailsButton && m_pTab->m_pStatButton) {
        m_pTab->m_pDetailsButton->setChecked(false);
        m_pTab->m_pStatButton->setChecked(true);
    }
}

void CVirerezuz::OnStatManager()
{
    if (m_pItemPreview)
        QMetaObject::invokeMethod(m_pItemPreview, "slotStatsDialog");
}

void CVirerezuz::itemViewImageClicked(const QString &host, const QString &path)
{
    qCDebug(lcApp) << "void CVirerezuz::itemViewImageClicked(QString, QString)";
    Q_UNUSED(host)
    const CDataFile *db = m_pDataFile;
    if (!db || db->cFilePath.isEmpty() || db->cFileName.isEmpty())
        return;
    ThumbSets::openClickedImage(
        path, DbFolderPaths::imageFolderOf(db->cFilePath + QLatin1Char('/') + db->cFileName));
}
