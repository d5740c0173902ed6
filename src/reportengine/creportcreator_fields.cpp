// The designer's field tree and the items made from its entries.

#include "creportcreator.h"

#include "readablefiledialog.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "statictranslate.h"

#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QTreeWidgetItem>

namespace {

using C = CDataFile;

// These values sit in each leaf's Qt::UserRole, and OnAddField dispatches on their ranges. A data
// field at header index i is stored as i + 1, in 1..999; variables are in the 1000s and objects in
// the 2000s. For example, the field at index 4 is stored as 5 and reaches addFieldItem as index 4.
enum TreeValue {
    VariablePage = 1000,
    VariableDate = 1001,
    VariableDbName = 1002,
    ObjectText = 2000,
    ObjectImage = 2001,
    ObjectBarcode = 2002
};

// Where a field of a type goes: the tree, the data-field list, the
// bar-code source list.
struct FieldUse
{
    bool tree = false;
    bool data = false;
    bool barcode = false;
};

// Decides where each field type appears. Rating fields reach the tree and the data-field list but
// can never be a bar-code source. Image lists show in the tree only for reports and icons only for
// cards, and neither goes into any list. Any other type falls to the default, so all three flags
// stay false and the field is left out everywhere.
FieldUse fieldUse(int type, bool cardMode)
{
    switch (type) {
    case C::TypeNumber:
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
    case C::TypeTags:
    case C::TypeFormula:
    case C::TypeLocation:
    case C::TypeTime:
        return { true, true, true };
    case C::TypeRating:
        return { true, true, false };
    case C::TypeImageList:
        return { !cardMode, false, false };
    case C::TypeIcon:
        return { cardMode, false, false };
    default:
        return {};
    }
}

// The default chooser behind chooseImageFile, which restoreHooks puts back. It filters to five
// image extensions.
QString pickImageFile(QWidget *parent)
{
    return ReadableFileDialog::getOpenFileName(parent, tr_("Open Image"), QString(),
                                        tr_("Image Files")
                                            + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
}

} // namespace

// A public static, so it can be swapped for a chooser that opens no dialog. addObject treats a
// null function as an empty path.
std::function<QString(QWidget *)> CReportCreator::chooseImageFile = pickImageFile;

// Puts both hooks back: the chooser goes back to the file dialog, and clearing beforeReportReplace
// removes the check that runs before a saved report replaces the old file.
void CReportCreator::restoreHooks()
{
    chooseImageFile = pickImageFile;
    beforeReportReplace = nullptr;
}

// Builds three headings: Data, Variables and Objects. Only leaf entries go into m_treeItems, so
// OnAddField ignores a selected heading. Without settings the images path is empty and the icons
// are looked up by bare file name. The Data heading is added even when there is no data file.
void CReportCreator::buildFieldTree()
{
    const QString images = m_settings ? m_settings->imagesPath : QString();
    auto group = [&](const char *title, const char *icon) {
        auto *heading = new QTreeWidgetItem(QStringList { tr_(title) });
        heading->setIcon(0, QIcon(images + QString::fromLatin1(icon)));
        m_pFieldTree->addTopLevelItem(heading);
        return heading;
    };
    auto entry = [&](QTreeWidgetItem *heading, const QString &text, int value) {
        auto *item = new QTreeWidgetItem(heading, QStringList { text });
        item->setData(0, Qt::UserRole, value);
        m_treeItems.append(item);
    };

    QTreeWidgetItem *data = group("Data", "datafield-i.png");
    const bool card = m_mode == CardMode;
    if (m_dataFile) {
        const auto &fields = m_dataFile->doc.docHeader;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldUse use = fieldUse(fields.at(i).type, card);
            // The three flags are independent, so a field can be listed for data and bar codes
            // even when the tree does not show it.
            if (use.tree)
                entry(data, fields.at(i).title, i + 1);
            if (use.data)
                m_dataFields.append(fields.at(i).id);
            if (use.barcode)
                m_barcodeFields.append(fields.at(i).id);
        }
    }
    QTreeWidgetItem *variables = group("Variables", "datafieldtitle-i.png");
    // Page numbers are offered only for reports; a card gets Date and DB Name only.
    if (!card)
        entry(variables, tr_("Page number"), VariablePage);
    entry(variables, tr_("Date"), VariableDate);
    entry(variables, tr_("DB Name"), VariableDbName);
    QTreeWidgetItem *objects = group("Objects", "thumb.png");
    entry(objects, tr_("Text"), ObjectText);
    entry(objects, tr_("Image"), ObjectImage);
    if (!card)
        entry(objects, tr_("Bar Code"), ObjectBarcode);
}

// Adds the selected tree entry at pos on the current page. Reports use a 16-point font and cards a
// 12-point font.
void CReportCreator::OnAddField(QPoint pos)
{
    const int fontSize = m_mode == ReportMode ? 16 : 12;
    const QList<QTreeWidgetItem *> selected = m_pFieldTree->selectedItems();
    // Headings are not in m_treeItems, so selecting one adds nothing.
    if (selected.isEmpty() || !m_treeItems.contains(selected.first()))
        return;
    bool ok = false;
    const int v = selected.first()->data(0, Qt::UserRole).toInt(&ok);
    // Nothing is placed when the value does not read as an integer or no page is current.
    if (!ok || !m_pReportPE->currentPage)
        return;
    // For example, v = 3 adds header field 2, and v = 1001 adds the Date variable.
    if (v >= 1 && v <= 999)
        addFieldItem(v - 1, pos, fontSize);
    else if (v >= 1000 && v <= 1999)
        addVariable(v, pos, fontSize);
    else if (v >= 2000 && v <= 2999)
        addObject(v, pos, fontSize);
    else
        return;
    // Reached only after a dispatch; an out-of-range value returns before this repaint.
    m_pReportPE->viewport()->update();
}

// A plain field becomes a 150 × 25 data item. An image-list field becomes a 120 × 120 record-image
// item, and an icon field becomes a 120 × 120 all-images item.
void CReportCreator::addFieldItem(int fieldIndex, const QPoint &pos, int fontSize)
{
    // An index past the header's end adds nothing.
    if (!m_dataFile || fieldIndex >= m_dataFile->doc.docHeader.size())
        return;
    const C::sdtype &field = m_dataFile->doc.docHeader.at(fieldIndex);
    int type = CREPageItem::TypeData;
    QSize size(150, 25);
    if (field.type == C::TypeImageList) {
        type = CREPageItem::TypeRecordImage;
        size = QSize(120, 120);
    } else if (field.type == C::TypeIcon) {
        type = CREPageItem::TypeAllImages;
        size = QSize(120, 120);
    }
    CREPageItem *item = m_pReportPE->addDataItem(field.title, pos, size);
    if (!item)
        return;
    item->type = type;
    item->font.setPointSize(fontSize);
    item->fieldId = field.id;
    item->isVariable = false;
    // With Alt held, a second item is added: a label with the field's title and the same field ID,
    // marked as a variable. Its holder is moved to (0, -25) and then passed to the current page's
    // moveToPage.
    if (!m_altDown)
        return;
    CREPageItem *title = m_pReportPE->addDataItem(field.title, pos, QSize(150, 25));
    if (!title)
        return;
    title->font.setPointSize(fontSize);
    title->fieldId = field.id;
    title->isVariable = true;
    title->type = CREPageItem::TypeLabel;
    title->holder->move(0, -25);
    m_pReportPE->currentPage->moveToPage(title->holder);
}

// Maps the value to a display text and an ID starting with '#', then adds a 120 × 25 variable
// label. Any other value adds nothing.
void CReportCreator::addVariable(int v, const QPoint &pos, int fontSize)
{
    QString text;
    QString id;
    switch (v) {
    case VariablePage:
        text = tr_("PAGE ") + QStringLiteral("#");
        id = QStringLiteral("#pagenumber");
        break;
    case VariableDate:
        text = tr_("DATE");
        id = QStringLiteral("#date");
        break;
    case VariableDbName:
        text = tr_("DB NAME");
        id = QStringLiteral("#dbname");
        break;
    default:
        return;
    }
    CREPageItem *item = m_pReportPE->addDataItem(text, pos, QSize(120, 25));
    if (!item)
        return;
    item->font.setPointSize(fontSize);
    item->fieldId = id;
    item->isVariable = true;
    item->type = CREPageItem::TypeLabel;
}

// Text becomes a free-text label with the ID "#text". Image asks the chooser and adds the loaded
// picture. Bar Code becomes a free-text bar-code item, but only in report mode; in card mode that
// value adds nothing.
void CReportCreator::addObject(int v, const QPoint &pos, int fontSize)
{
    if (v == ObjectText) {
        CREPageItem *item = m_pReportPE->addDataItem(QStringLiteral("Text"), pos, QSize(120, 25));
        if (!item)
            return;
        item->font.setPointSize(fontSize);
        item->fieldId = QStringLiteral("#text");
        item->isFreeText = true;
        item->isVariable = false;
        item->type = CREPageItem::TypeLabel;
    } else if (v == ObjectImage) {
        const QString path = chooseImageFile ? chooseImageFile(this) : QString();
        QImage image;
        // A path of four characters or fewer is refused before any load, which covers the empty
        // path from a null chooser. A failed load or a null image also adds nothing.
        if (path.size() <= 4 || !image.load(path) || image.isNull())
            return;
        CREPageItem *item = m_pReportPE->addImageItem(image, pos);
        if (!item)
            return;
        item->font.setPointSize(fontSize);
        item->fieldId = QStringLiteral("#image");
        // This branch repaints the viewport itself; OnAddField then repaints it again.
        m_pReportPE->viewport()->update();
    } else if (v == ObjectBarcode && m_mode == ReportMode) {
        CREPageItem *item = m_pReportPE->addDataItem(tr_("Bar Code"), pos, QSize(120, 25));
        if (!item)
            return;
        item->font.setPointSize(fontSize);
        // The bar code starts with no field ID. m_barcodeFields holds the IDs that can feed one.
        item->fieldId.clear();
        item->isFreeText = true;
        item->isVariable = false;
        item->type = CREPageItem::TypeBarcode;
    }
}
