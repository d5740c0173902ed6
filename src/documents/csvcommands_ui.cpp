/*
 * The dialog side of the CSV commands. Each run method first asks the options dialog for a
 * delimiter and an encoding. It then gets a file name from the injected chooser, or from
 * ReadableFileDialog when none is set, and calls exportAll, exportRows or importFile with the
 * prompt interface's progress sink. Exports wrap that sink in CsvExportBox, which puts a Cancel
 * button of its own on the progress dialog. gridRows turns an item view into the GridRow list that
 * exportRows takes. A dialog that is not confirmed, an empty file name or, for exports, an empty
 * delimiter ends the command without a message.
 */
#include "csvcommands.h"

#include "readablefiledialog.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cprogressdialog.h"
#include "dialoghostwindow.h"
#include "progressdialogsink.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QFileDialog>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPushButton>

#include <memory>

namespace {

// withText adds a second filter entry, so untranslated it reads "CSV Files (*.csv);;Text
// files(*.txt)".
QString csvFilter(bool withText)
{
    QString filter = QStringLiteral("CSV ") + tr_("Files") + QStringLiteral(" (*.csv)");
    if (withText)
        filter += QStringLiteral(";;") + tr_("Text files") + QStringLiteral("(*.txt)");
    return filter;
}

// The export's box: the program's progress box with a Cancel button of its
// own at cancelAt, fixed at 250 x 110 and styled; other sinks pass through.
class CsvExportBox : public ProgressSink
{
public:
    // inner must outlive the box; settings may be null, in which case the box is left unstyled.
    CsvExportBox(ProgressSink *inner, CAppSettings *settings, const QPoint &cancelAt)
        : m_inner(inner)
        , m_settings(settings)
        , m_cancelAt(cancelAt)
    {
    }
    // The inner sink begins first, so that its dialog exists before the box is styled. Only a
    // ProgressDialogSink that has a dialog gets the extra button and the fixed size; any other
    // sink just passes through.
    void begin(const QString &label, int minimum, int maximum) override
    {
        m_inner->begin(label, minimum, maximum);
        auto *sink = dynamic_cast<ProgressDialogSink *>(m_inner);
        CProgressDialog *box = sink ? sink->dialog() : nullptr;
        if (!box)
            return;
        CAppStyle *style = m_settings ? m_settings->style : nullptr;
        if (style)
            box->setStyleSheet(style->progressBarSheet);
        auto *cancel = new QPushButton(tr_("Cancel"), box);
        if (style)
            style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
        cancel->setFixedSize(80, 23);
        cancel->move(m_cancelAt);
        cancel->show();
        QObject::connect(cancel, &QPushButton::clicked, box, &CProgressDialog::cancel);
        // The size is fixed before centring, because centreOverOwner places the box by the size it
        // is given.
        box->setFixedSize(250, 110);
        DialogHostWindow::centreOverOwner(box, box->size());
    }
    void setLabelText(const QString &label) override { m_inner->setLabelText(label); }
    void setValue(double value) override { m_inner->setValue(value); }
    void hideCancelButton() override { m_inner->hideCancelButton(); }
    bool wasCanceled() const override { return m_inner->wasCanceled(); }
    void end() override { m_inner->end(); }

private:
    ProgressSink *m_inner;
    CAppSettings *m_settings;
    QPoint m_cancelAt;
};

} // namespace

// A row with no valid id in its first cell gets recordId -1 and is counted only when visible is
// true. Selection is checked on column 0 alone. For example, with visible false, a row whose first
// cell holds id 17 and is selected gives {17, true}.
QVector<CsvCommands::GridRow> CsvCommands::gridRows(const QAbstractItemView *grid, bool visible)
{
    QVector<GridRow> rows;
    if (!grid || !grid->model())
        return rows;
    const QAbstractItemModel *model = grid->model();
    const QItemSelectionModel *selection = grid->selectionModel();
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(row, 0);
        const QVariant id = first.data(Qt::UserRole);
        GridRow entry;
        entry.recordId = id.isValid() ? id.toInt() : -1;
        entry.counted
            = visible || (id.isValid() && selection && selection->isSelected(first));
        rows.append(entry);
    }
    return rows;
}

// mode 0 is the export form and 1 the import form, as the callers use them. Only a content result
// of 1 counts as confirmed. The dialog is deleted on return either way.
bool CsvCommands::askOptions(QWidget *window, CAppSettings *settings, int mode, QString *delimiter,
                             QString *codec)
{
    std::unique_ptr<CCSVTransferDlgWin> dialog(
        new CCSVTransferDlgWin(m_db, settings, window, mode));
    dialog->exec();
    if (dialog->content()->result() != 1)
        return false;
    *delimiter = dialog->content()->delimiter();
    *codec = dialog->content()->encoding();
    return true;
}

// Only the first character of the delimiter is passed on. The suffix is added after the choice, so
// "list" becomes "list.csv". Without a progress sink, the write runs with a null sink and no box
// is shown.
void CsvCommands::runExport(QWidget *window, CAppSettings *settings, const QString &caption,
                            const QString &filter, const QPoint &cancelAt,
                            const std::function<ExportStatus(const QString &, const QString &,
                                                             QChar, ProgressSink *)> &write)
{
    QString delimiter;
    QString codec;
    if (!askOptions(window, settings, 0, &delimiter, &codec) || delimiter.isEmpty())
        return;
    const QString start = CAppSettings::getDefaultDocFolder(QString());
    const QString chosen = m_chooseSaveFile
        ? m_chooseSaveFile(window, caption, start, filter)
        : ReadableFileDialog::getSaveFileName(window, caption, start, filter);
    if (chosen.isEmpty())
        return;
    ProgressSink *progress = m_prompts ? m_prompts->progress() : nullptr;
    if (!progress) {
        write(withCsvSuffix(chosen), codec, delimiter.at(0), nullptr);
        return;
    }
    // The box lives on the stack only for the write call, which is also the only place it is used.
    CsvExportBox box(progress, settings, cancelAt);
    write(withCsvSuffix(chosen), codec, delimiter.at(0), &box);
}

// The whole-database export offers the .txt filter and puts its Cancel button at (160, 82).
void CsvCommands::runExportAll(QWidget *window, CAppSettings *settings)
{
    runExport(
        window, settings, tr_("Export to file"), csvFilter(true), QPoint(160, 82),
        [this](const QString &path, const QString &codec, QChar delimiter, ProgressSink *progress) {
            return exportAll(path, codec, delimiter, progress);
        });
}

void CsvCommands::runExportRows(QWidget *window, CAppSettings *settings, QAbstractItemView *grid,
                                bool visible)
{
    // The rows are read before any dialog opens and are captured by reference. The lambda runs
    // only inside runExport, while rows still exists.
    const QVector<GridRow> rows = gridRows(grid, visible);
    runExport(window, settings, tr_("Export to") + QStringLiteral(" .CSV"), csvFilter(false),
              QPoint(165, 60),
              [this, &rows](const QString &path, const QString &codec, QChar delimiter,
                            ProgressSink *progress) {
                  return exportRows(path, codec, delimiter, rows, progress);
              });
}

// Unlike the exports, the delimiter is not checked here: the dialog's text, "Auto" included, goes
// straight to importFile. The result is true only for ImportStatus::Imported.
bool CsvCommands::runImport(QWidget *window, CAppSettings *settings)
{
    QString delimiter;
    QString codec;
    if (!askOptions(window, settings, 1, &delimiter, &codec))
        return false;
    const QString caption = tr_("Import from file");
    const QString start = CAppSettings::getDefaultDocFolder(QString());
    const QString filter = csvFilter(true);
    const QString path = m_chooseOpenFile
        ? m_chooseOpenFile(window, caption, start, filter)
        : ReadableFileDialog::getOpenFileName(window, caption, start, filter);
    if (path.isEmpty())
        return false;
    ProgressSink *progress = m_prompts ? m_prompts->progress() : nullptr;
    return importFile(path, codec, delimiter, progress) == ImportStatus::Imported;
}
