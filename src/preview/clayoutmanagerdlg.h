#pragma once

#include "cdatafile.h"
#include "dialoghostwindow.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CLMContainer;
class CLMItem;
class QLabel;
class QPushButton;

// The layout manager: the database's preview layouts edited on copies. The
// chips of the current layout stand in six region boxes; the controls on the
// right edit the selected chip; every change rebuilds the layout and hands it
// to the preview through previewData. Ok writes the copies back, Cancel drops
// them; "Hide Empty Fields" acts on the database at once and is put back
// unless Ok was pressed.
class CLayoutManagerDlg : public QWidget
{
    Q_OBJECT

public:
    CLayoutManagerDlg(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);
    ~CLayoutManagerDlg() override;

    // The questions and choosers the dialog runs; the defaults show the
    // widget set's boxes. Tests put scripted ones in.
    struct Prompts
    {
        // The name of a new layout; name holds the previous try. 0 for OK.
        std::function<int(QString &name)> askName;
        std::function<void(const QString &title, const QString &text)> showMessage;
        // True when the user chose; the font or colour is then the choice.
        std::function<bool(QFont &font, bool popupFix)> chooseFont;
        std::function<bool(QColor &colour)> chooseColour;
        // Runs the region settings dialog modally.
        std::function<void(QWidget *dialog)> runDialog;
    };
    Prompts prompts;

    int result = 0;

    QList<CDataFile::layoutType> workingLayouts() const { return m_layouts; }
    QMap<QString, QString> workingProperties() const { return m_properties; }
    QList<CLMContainer *> regionBoxes() const { return m_boxes; }
    QList<AweasomePushButton *> gearButtons() const { return m_gears; }
    CLMItem *selectedItem() const { return m_selected; }
    // The captions painted over the dialog, with their rectangles.
    struct Caption
    {
        const char *text;
        QRect rect;
        int alignment;
    };
    static QVector<Caption> captions();

    QPushButton *titleFontButton = nullptr;
    QPushButton *titleColourButton = nullptr;
    AweasomeCheckBox *titleHidden = nullptr;
    QPushButton *valueFontButton = nullptr;
    QPushButton *valueColourButton = nullptr;
    AweasomeCheckBox *valueHidden = nullptr;
    AweasomeComboBox *alignBox = nullptr;
    AweasomeComboBox *imagePositionBox = nullptr;
    AweasomeComboBox *separatorBox = nullptr;
    AweasomeComboBox *styleBox = nullptr;
    AweasomeListWidget *layoutList = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *deleteButton = nullptr;
    AweasomeCheckBox *hideEmptyBox = nullptr;
    QLabel *sample = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    void initStyle();
    void updateFields();
    void subSettings(const QString &regionKey);
    void clearSel();
    // Marks chosen as the selected chip (none for null).
    void selectChip(const void *chosen);
    void paintViewerFont();
    // The sample label's text for a chip (none: empty).
    static QString sampleText(const CLMItem *item);

signals:
    void previewData(const CDataFile::layoutType *data);

public slots:
    void OnExit();
    void OnOk();
    void OnItemSelected(void *item);
    void OnCurrentIndex5Changed(int id);
    void OnCurrentAlignChanged(int id);
    void OnCurrentAlignNameImage(int id);
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int);
    void slotDroped();
    void slotFontTitle();
    void slotFontValue();
    void slotColor();
    void slotColorVal();
    void slotHiddenTitle(bool isChecked);
    void slotHiddenValue(bool isChecked);
    void slotHiddenEF(bool isChecked);
    void OnHeaderSettings() { subSettings(QStringLiteral("header")); }
    void OnHeaderRSettings() { subSettings(QStringLiteral("headerr")); }
    void OnLeftSettings() { subSettings(QStringLiteral("left")); }
    void OnCenterSettings() { subSettings(QStringLiteral("center")); }
    void OnRightSettings() { subSettings(QStringLiteral("right")); }
    void OnBottomSettings() { subSettings(QStringLiteral("bottom")); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void buildBoxes();
    void buildGears();
    void fillStyles();
    void installDefaultPrompts();
    void closeHost();
    QString nameProblem(const QString &name) const;

    CDataFile *m_data = nullptr;
    CAppSettings *m_settings = nullptr;
    QList<CDataFile::layoutType> m_layouts;
    QMap<QString, QString> m_properties;
    bool m_savedHideEmpty = false;
    QList<CLMContainer *> m_boxes;
    QList<AweasomePushButton *> m_gears;
    CLMItem *m_selected = nullptr;
};

// The layout manager's window; the caller runs it and reads
// mainWidget->result.
class CLayoutManagerDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CLayoutManagerDlgWin(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);

    CLayoutManagerDlg *mainWidget = nullptr;
};
