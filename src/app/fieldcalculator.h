#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class CAppSettings;
class CDataFile;
class QWidget;

// The field calculator: a formula, kept in the database property
// "calcFieldScript", evaluated for every item into a Number, Integer or
// Rating field, the last one kept in "calcFieldId". The workspace's
// OnFieldCalculator and OnShowFormulaEditor forward here.
class FieldCalculator : public QObject
{
    Q_OBJECT

public:
    // Edits a formula text; true when the user accepted, with the accepted
    // text in *script. The statistics script editor installs itself here.
    using ScriptEditor = std::function<bool(QString *script, QWidget *parent)>;

    FieldCalculator(CDataFile *dataFile, CAppSettings *settings, QWidget *dialogParent);

    void setScriptEditor(ScriptEditor editor) { m_editor = std::move(editor); }
    // Runs after Apply: the grid, the cards, the preview and the statistics.
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // Asks first, then runs the calculator box.
    void run();
    // Edits the formula in the script editor and stores it when accepted;
    // an open calculator box shows it at once.
    void editFormula();
    // Stores fieldId as "calcFieldId", evaluates the stored formula into
    // that field and marks the database modified. Returns the message for
    // the user.
    QString apply(const QString &fieldId);

    // The fields a result can go into (title, identifier), in field order.
    static QVector<QPair<QString, QString>> destinationFields(const CDataFile &dataFile);
    // The entry of fields with the identifier calcFieldId; 0 when none has
    // it (also for an empty list).
    static int currentDestination(const QVector<QPair<QString, QString>> &fields,
                                  const QString &calcFieldId);

    // The formula line of the open box; null while no box is open.
    QLineEdit *formulaEdit() const { return m_formulaEdit.data(); }

private:
    CDataFile *m_pDataFile;
    CAppSettings *m_pSettings;
    QWidget *m_pDialogParent;
    ScriptEditor m_editor;
    std::function<void()> m_refresh;
    QPointer<QLineEdit> m_formulaEdit;
};
