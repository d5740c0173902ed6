#pragma once

#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QVector>

// The arithmetic of the checklist and cards wizard: where the block, its
// fields, the block items and the title row go, as pure functions of the
// page size, the wizard's settings and the chosen fields. Positions are view
// points of the hidden canvas (zoom 0.75, origin given), sizes report units.
// Every size is at least 1 unit, whatever the page.
namespace WizardLayout {

// The layout step, in report units.
constexpr double snapStep = 7.5;

enum Mode { Checklist = 0, Cards = 1 };
enum TitlePosition { TitleHidden = 0, TitleTop = 1, TitleBottom = 2 };
enum CardLayout { Vertical = 0, Horizontal = 1 };

struct Settings
{
    int mode = Checklist;
    QSizeF page = QSizeF(863.6, 1117.6);
    int columns = 2; // counts below 1 count as 1
    int rows = 5; // cards only
    int lineHeight = 3; // in layout steps
    int title = TitleHidden;
    bool date = false;
    bool pageNumbers = false;
    int cardLayout = Vertical;
    int images = 1; // cards only: image slots per card
    QVector<int> fields; // template positions of the chosen fields, in order
    int imageField = 0; // cards only: what the image slots show
    QPoint origin = QPoint(10, 10); // the canvas's view origin, truncated
};

// One field added to the block.
struct FieldPlacement
{
    int fieldIndex = 0;
    QPoint pos;
    QSize size;
    // -1 for a text entry of a card; the image number of an image slot.
    int imageNumber = 0;
    bool imageSlot = false;
};

enum class Label { Title, Date, PageNumber };

struct LabelPlacement
{
    Label label = Label::Title;
    QPoint pos;
    QSize size;
};

struct Layout
{
    int rowsPerPage = 0;
    QSize blockSize;
    QVector<FieldPlacement> fields;
    QVector<QPoint> blockItems; // column by column
    QVector<LabelPlacement> labels;
};

// T: truncation toward zero of a value computed in double precision.
int trunc(double v);
// S: a value on the layout step, T(T(T(v) / step) x step).
int onStep(double v);

Layout compute(const Settings &settings);

} // namespace WizardLayout
