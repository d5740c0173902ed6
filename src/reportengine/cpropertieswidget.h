#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class AweasomeComboBox;
class AweasomeTableWidget;
class CAppSettings;
class CDataFile;
class QPushButton;
class QTableWidgetItem;

// One row of the property grid: a name and a value with its in-cell editor.
class CPWItem : public QObject
{
    Q_OBJECT

public:
    enum Kind { Text = 0, Colour = 1, Font = 2, Alignment = 3, Choice = 5, EditableChoice = 6 };

    CPWItem();
    CPWItem(const QString &name, int kind);
    CPWItem(const QString &name, const QString &value);
    CPWItem(const QString &name, const QColor &colour);
    CPWItem(const QString &name, const QFont &font);

    // Switches the combo box's popup fix on; -1 means option 5.
    void initComboBox(int option);

    QColor m_color;
    QString m_value;
    QFont m_font;
    int m_alignment = 0; // 1 left, 4 centre, 2 right
    int m_kind = Text;
    QString m_name;
    int m_choice = 0;
    QStringList m_choices;
    QPushButton *m_button = nullptr; // while shown; owned by the table
    AweasomeComboBox *m_combo = nullptr; // while shown; owned by the table

public slots:
    void OnItemButton();
    void OnItemCombo(int index);

signals:
    void itemButtonClicked(CPWItem *item);
};

// The "Property"/"Value" grid of the designer. Every use of an editor (a
// dialog cancelled included) and every text edit emits dataChanged() once;
// filling the grid emits nothing. clear() and setList() may be called from a
// slot of dataChanged(): the old rows and editors are then deleted after the
// editor's signal has returned.
class CPropertiesWidget : public QWidget
{
    Q_OBJECT

public:
    // The modal dialogs of the colour and font rows. Each returns whether
    // the user accepted and then leaves the choice in its argument. Tests
    // put scripted answers in their place.
    using ColourChooser = std::function<bool(CAppSettings *, QColor &)>;
    using FontChooser = std::function<bool(CDataFile *, CAppSettings *, QWidget *parent,
                                           QFont &font, const QString &sample)>;
    static ColourChooser chooseColour;
    static FontChooser chooseFont;
    static void restoreDialogs();

    CPropertiesWidget(CDataFile *df, CAppSettings *settings, QWidget *parent);
    ~CPropertiesWidget() override;

    void clear();
    // Shows the rows; the grid owns them until the next clear().
    void setList(const QVector<CPWItem *> &rows);

    const QVector<CPWItem *> &rows() const { return m_rows; }
    AweasomeTableWidget *table() const { return m_table; }

public slots:
    void OnItemsActions(CPWItem *item);
    void OnItemsChanged(QTableWidgetItem *item = nullptr);

signals:
    void dataChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeTable();
    bool canReuseEditors(const QVector<CPWItem *> &rows) const;
    void reuseEditors(const QVector<CPWItem *> &rows);
    void showRow(int r, CPWItem *row);
    AweasomeComboBox *makeCombo(CPWItem *row, const QStringList &entries, int index, int option);
    void placeTable();

    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
    QVector<CPWItem *> m_rows;
    AweasomeTableWidget *m_table = nullptr;
    // Depth of editor signals being handled: a clear under one defers the
    // deletions.
    int m_signalDepth = 0;
};
