/*
 * Builds the tags filter panel and the window that hosts it. The constructor places a tree and two
 * buttons at fixed pixel positions, styles them and the host window, then fills the tree from the
 * database. Each choice-type field becomes a tristate branch holding one checkable row per value,
 * with its count. Clear changes only the tree; applyTagsToDB, which Done calls before closing the
 * host, copies the branch states into each field's tagsOn and tagsSelected and into the database's
 * tagsFilterOn.
 */
#include "ctagsdlg.h"

#include "appwindowhooks.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "checkboxtreewidgetitem.h"
#include "statictranslate.h"
#include "tagsfilter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kTagsClassName = QStringLiteral("CTagsDlg");
constexpr int kTagsWidth = 400;
constexpr int kTagsHeight = 500;

} // namespace

CTagsDlg::CTagsDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    setObjectName(kTagsClassName);
    resize(kTagsWidth, kTagsHeight);
    m_pTree = new AweasomeTreeWidget(settings, kTagsClassName, this);
    m_pTree->setGeometry(10, 10, 380, 455);
    m_pTree->setColumnCount(1);
    m_pTree->setHeaderHidden(true);
    m_pClear = new QPushButton(tr_("Clear"), this);
    m_pClear->setGeometry(10, 470, 185, 20);
    // The slot names run against the captions: Clear runs OnAll and Done runs OnNone.
    connect(m_pClear, &QPushButton::clicked, this, &CTagsDlg::OnAll);
    m_pDone = new QPushButton(tr_("Done"), this);
    m_pDone->setGeometry(205, 470, 185, 20);
    connect(m_pDone, &QPushButton::clicked, this, &CTagsDlg::OnNone);
    initStyle();
    updateList();
}

void CTagsDlg::initStyle()
{
    // Styling needs both settings and a style. Without them the widgets keep their default look
    // and paintEvent draws nothing.
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_pClear, DlgSettings, WtButton);
        style->setWidgetStyle(m_pDone, DlgSettings, WtButton);
        style->setWidgetStyle(m_pTree, DlgSettings, WtPanelList);
    }
    // The window setup acts on the parent, which is the host when CTagsDlgWin builds the panel.
    // Without a parent the panel stays a plain 400 by 500 widget.
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(tr_("Show items with Tags"));
    host->setFixedSize(kTagsWidth, kTagsHeight);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    DialogHostWindow::centreOverOwner(host, QSize(kTagsWidth, kTagsHeight));
}

void CTagsDlg::paintEvent(QPaintEvent *)
{
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CTagsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

void CTagsDlg::updateList()
{
    // The tree is cleared first, so a second call rebuilds it from the current database instead of
    // appending to it. With no database the tree stays empty.
    m_pTree->clear();
    if (!m_pDataFile)
        return;
    const QString emptyLabel = tr_("Uncategorized");
    const QVector<CDataFile::sdtype> &header = m_pDataFile->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        const CDataFile::sdtype &def = header.at(i);
        if (!TagsFilter::isChoiceType(def.type))
            continue;
        auto *branch = new CheckboxTreeWidgetItem(QStringList(def.title));
        // ItemIsAutoTristate makes a branch's state follow its rows: all checked gives Checked,
        // none gives Unchecked, and a mix gives PartiallyChecked. The branch keeps its header
        // index under UserRole for applyTagsToDB.
        branch->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                         | Qt::ItemIsAutoTristate);
        branch->setData(0, Qt::CheckStateRole, Qt::Unchecked);
        branch->setData(0, Qt::UserRole, i);
        for (const TagsFilter::ValueRow &row : TagsFilter::valueRows(*m_pDataFile, i, emptyLabel)) {
            auto *item = new CheckboxTreeWidgetItem(QStringList(
                row.label + QStringLiteral(" (") + QString::number(row.count) + QLatin1Char(')')));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // The row stores its value, not its displayed "label (count)" text, so applyTagsToDB
            // gets back the raw value.
            item->setData(0, Qt::UserRole, row.value);
            // A value opens checked only when its field filters and the value is among the
            // selected ones. A field that does not filter therefore opens fully unchecked.
            const bool checked = def.tagsOn && def.tagsSelected.contains(row.value);
            item->setData(0, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
            branch->addChild(item);
        }
        m_pTree->addTopLevelItem(branch);
        // Only a field with a partial choice, which is a filtering field, opens expanded.
        if (branch->checkState(0) == Qt::PartiallyChecked)
            branch->setExpanded(true);
    }
}

void CTagsDlg::applyTagsToDB()
{
    if (!m_pDataFile)
        return;
    // The switch starts off and is set by the first valid branch left partially checked. It
    // therefore ends true only when some listed field filters.
    m_pDataFile->doc.tagsFilterOn = false;
    QVector<CDataFile::sdtype> &header = m_pDataFile->doc.docHeader;
    for (int b = 0; b < m_pTree->topLevelItemCount(); ++b) {
        QTreeWidgetItem *branch = m_pTree->topLevelItem(b);
        bool ok = false;
        const int field = branch->data(0, Qt::UserRole).toInt(&ok);
        // A branch without a valid header index is skipped, and its field is left as it was.
        if (!ok || field < 0 || field >= header.size())
            continue;
        CDataFile::sdtype &def = header[field];
        // Every valid field loses its old selection before its state is decided, whether it
        // filters or not.
        def.tagsSelected.clear();
        if (branch->checkState(0) != Qt::PartiallyChecked) {
            // All or none checked: the field does not filter.
            def.tagsOn = false;
            continue;
        }
        m_pDataFile->doc.tagsFilterOn = true;
        def.tagsOn = true;
        // Checked rows are collected in tree order. For example, Red and Blue checked out of three
        // values give tagsSelected Red, Blue.
        for (int k = 0; k < branch->childCount(); ++k) {
            QTreeWidgetItem *row = branch->child(k);
            if (row->checkState(0) == Qt::Checked)
                def.tagsSelected << row->data(0, Qt::UserRole).toString();
        }
    }
}

void CTagsDlg::OnAll()
{
    // Unchecking an auto-tristate branch pushes the state down to all of its rows. The database is
    // not touched until Done.
    for (int b = 0; b < m_pTree->topLevelItemCount(); ++b)
        m_pTree->topLevelItem(b)->setData(0, Qt::CheckStateRole, Qt::Unchecked);
}

void CTagsDlg::OnNone()
{
    applyTagsToDB();
    // With no parent the choice is still applied, but nothing closes.
    if (QWidget *host = parentWidget())
        host->close();
}

CTagsDlgWin::CTagsDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The panel's parent is this window, so the panel's initStyle sets this window's title, size
    // and flags.
    m_content = new CTagsDlg(dataFile, settings, this);
}
